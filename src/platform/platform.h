// Our Linux-backed host: it serves the DOS and native service interfaces that host/ declares,
// with DOS drives on host directories, ZEB drives on disk images, a console device, a clock and
// the host queues. The shell never sees this header; main and the tests build a Platform and
// bind it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/command_line_assist.h"
#include "host/dos_services.h"
#include "host/native_services.h"
#include "platform/clock.h"
#include "platform/terminal/console.h"
#include "platform/zeb/disk_image.h"

namespace zebsh::platform {

// Thrown by terminate (4Ch): the process ends with this code. Nothing in the shell catches it.
struct ProcessExit {
  int code;
};

struct DosDriveSpec {
  char letter = 'C';
  std::string hostDirectory;
  std::string label;      // volume label, empty for none
  bool readOnly = false;  // every change is refused with access denied
};

struct ZebDriveSpec {
  char letter = 'A';
  ZebDriveOptions options;
};

// Country formats: 0 month-day-year, 1 day-month-year, 2 year-month-day. The defaults are
// Denmark's.
struct PlatformConfig {
  std::vector<DosDriveSpec> dosDrives;
  std::vector<ZebDriveSpec> zebDrives;
  char currentDrive = 'C';
  uint16_t release = 0x1450;  // what 4451h reports
  uint16_t edition = 1;       // word C8h of the system data: nonzero "Vela", 0 "Orto"
  char switchChar = '/';
  uint8_t verify = 0;
  uint8_t dateFormat = 1;
  bool clock24 = true;
  char dateSeparator = '-';
  char timeSeparator = '.';
  char thousandsSeparator = '.';
  char decimalSeparator = ',';
  char dataListSeparator = ';';
  std::string currencySymbol = "kr";  // at most 4 characters
  uint16_t lastReturnCode = 0;
  // NAME=value entries; with none at all the block holds VER=6.0.
  std::vector<std::string> environment;
  bool defaultEnvironment = true;   // false: an empty block even without entries
  uint16_t environmentBytes = 512;  // size of the environment block
  // For tests of start-up and COPY: a memory-control block in front of the environment that
  // fails the shell's check, and a memory block that cannot grow.
  bool brokenEnvironmentBlock = false;
  bool memoryGrowthFails = false;
  // Where PRN/LPT1 output goes and where AUX/COM1 reads from and writes to; empty: like NUL.
  std::string printerFile;
  std::string auxFile;
  // Directory that holds the host queues (the single-console token and the disk lock) and the
  // pipe files shared by every zebsh given it. Empty: defaultQueueDirectory().
  std::string queueDirectory;
  // The host directory is instead one of this process's own beneath queueDirectory, which no
  // other zebsh can open: its queues live in memory, and it is made when a file first needs it.
  bool queueDirectoryPrivate = false;
};

// Sets the country fields to one of "dk", "us" and "iso"; false for any other name.
bool applyCountry(PlatformConfig& config, const std::string& name);

class Platform : public host::DosServices, public host::NativeServices {
 public:
  Platform(PlatformConfig config, std::unique_ptr<Console> console, std::unique_ptr<Clock> clock);
  ~Platform() override;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Console& console();
  Clock& clock();
  // What the host had to say at start: an image held writable elsewhere, a host directory
  // unfit for the queues.
  const std::vector<std::string>& startMessages() const;
  // Another zebsh held the console token of the host directory (its queues live there).
  bool consoleTokenRefused() const;
  const std::string& queueDirectory() const;
  // The shell has ended and the platform's end follows: what can end on its own starts ending.
  void windDown();

  // --- DosServices ---
  uint8_t readKeyEcho() override;
  uint8_t readKeyNoBreak() override;
  uint8_t readKeyWithBreak() override;
  void bufferedInput(uint8_t* buffer) override;
  uint8_t keyWaiting() override;
  bool consoleInputEnded() override;
  uint8_t selectDisk(uint8_t drive) override;
  uint8_t currentDisk() override;
  void setTransferAddress(uint8_t* record) override;
  void setBreakHandler(host::BreakHandler handler) override;
  host::DosDate getDate() override;
  host::DosTime getTime() override;
  uint8_t setDate(const host::DosDate& date) override;
  uint8_t setTime(const host::DosTime& time) override;
  void setVerify(uint8_t flag) override;
  uint8_t getVerify() override;
  void setBreakChecking(uint8_t state) override;
  host::DiskFreeInfo diskFree(uint8_t drive) override;
  uint8_t switchCharacter() override;
  void countryInfo(uint8_t* record) override;
  int16_t makeDirectory(const char* path) override;
  int16_t removeDirectory(const char* path) override;
  int16_t changeDirectory(const char* path) override;
  int16_t deleteFile(const char* path) override;
  int16_t createFile(const char* path, uint16_t attributes) override;
  int16_t createUniqueFile(char* directory, uint16_t attributes) override;
  int16_t openFile(const char* path, uint8_t mode) override;
  int16_t closeFile(uint16_t handle) override;
  int16_t closeFileWithAttributes(uint16_t handle, uint16_t attributes) override;
  int32_t readFile(uint16_t handle, void* buffer, uint16_t count) override;
  int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) override;
  int64_t seekFile(uint16_t handle, uint8_t origin, int32_t offset) override;
  int32_t deviceInfo(uint16_t handle) override;
  int16_t fileAttributes(const char* path, uint8_t set, uint16_t attributes) override;
  int16_t forceDuplicate(uint16_t handle, uint16_t target) override;
  int16_t currentDirectory(uint8_t drive, char* buffer) override;
  int16_t resizeMemory(uint16_t paragraphs) override;
  void terminate(uint8_t code) override;
  uint16_t lastReturnCode() override;
  int16_t findFirst(const char* pattern, uint16_t attributes) override;
  int16_t findNext() override;
  uint16_t currentProcess() override;
  int16_t renameFile(const char* oldPath, const char* newPath) override;
  int16_t fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) override;
  int16_t trueName(const char* path, char* output) override;
  uint16_t hostRelease() override;
  uint8_t swapHandleEntry(uint8_t handle, uint8_t value) override;
  uint16_t programSegment() override;
  uint8_t* environmentBlock() override;
  uint16_t environmentParagraphs() override;

  // --- NativeServices ---
  host::FarAddress processDescriptor() override;
  uint16_t systemDataSegment() override;
  uint8_t servingDrive(uint8_t drive) override;
  uint16_t loggedInDrives() override;
  void resetDrives(uint16_t mask) override;
  uint16_t createQueue(uint8_t* descriptor) override;
  uint16_t openQueue(uint8_t* block) override;
  uint16_t readQueue(uint8_t* block) override;
  uint16_t readQueueConditional(uint8_t* block) override;
  uint16_t writeQueue(uint8_t* block) override;
  uint8_t* segment(uint16_t segment) override;
  uint16_t diskEntry(uint16_t function, uint16_t cx, uint16_t dx, const host::IoRequest* request) override;

  // The inside, defined where only the platform's own files see it.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The shell's entry: starts a fresh shell on the bound host with the command tail and ends only
// through the host's terminate call.
using ShellStart = void (*)(const char* commandTail);

// The whole program: parses the command line, builds the platform on the chosen (or default)
// drives, binds it and runs the shell through start. Returns the exit code.
int runProgram(int argc, char** argv, ShellStart start);

}  // namespace zebsh::platform
