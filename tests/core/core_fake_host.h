// A scripted host for the core's unit tests: console lines and keys given in advance, output
// kept, a one-token console queue, a small environment block, and a terminate that throws.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/dos_services.h"
#include "host/native_services.h"

namespace zebsh::testing {

// Thrown by the fake's terminate: the code the shell ended with.
struct FakeExit {
  int code;
};

class CoreFakeHost : public host::DosServices, public host::NativeServices {
 public:
  CoreFakeHost();  // binds itself

  std::string output;
  std::deque<std::string> lines;  // buffered input, one line per read; none left: "exit"
  std::string keys;               // single keys, then Enter
  std::size_t keysRead = 0;
  // Called once at the next console call (or switch-character read), as the platform does
  // after Ctrl-C.
  bool breakPending = false;
  host::BreakHandler breakHandler = nullptr;
  uint16_t release = 0x1450;
  uint8_t switchChar = '/';
  uint16_t currentProcessSegment = 0x1000;
  bool consoleTokenTaken = false;  // another shell holds it
  bool consoleQueueExists = false;
  int breakChecking = -1;
  std::array<uint8_t, 20> handleTable{};
  std::vector<uint8_t> environment = std::vector<uint8_t>(64, 0);
  std::vector<uint8_t> closedHandles;
  std::vector<std::string> templates;  // the template each buffered read was offered
  std::vector<uint8_t> keyEntries;     // handle 0's table entry at each key read
  std::string directory;               // what currentDirectory reports
  bool directoryFails = false;         // currentDirectory is abandoned with Abort
  bool outputIsFile = false;           // handle 1 is a file, not the console

  void setEnvironment(const std::vector<std::string>& entries);
  // The memory-control block in front of the environment: signature and owning segment.
  void setEnvironmentControl(char signature, uint16_t owner);
  std::string environmentEntries() const;  // entries joined with "|"

  uint8_t readKeyEcho() override { return nextKey(); }
  uint8_t readKeyNoBreak() override { return nextKey(); }
  uint8_t readKeyWithBreak() override { return nextKey(); }
  void bufferedInput(uint8_t* buffer) override;
  uint8_t keyWaiting() override { return keysRead < keys.size() ? 1 : 0; }
  uint8_t selectDisk(uint8_t drive) override;
  uint8_t currentDisk() override { return drive_; }
  void setTransferAddress(uint8_t*) override {}
  void setBreakHandler(host::BreakHandler handler) override { breakHandler = handler; }
  host::DosDate getDate() override { return {}; }
  host::DosTime getTime() override { return {}; }
  uint8_t setDate(const host::DosDate&) override { return 0xFF; }
  uint8_t setTime(const host::DosTime&) override { return 0xFF; }
  void setVerify(uint8_t) override {}
  uint8_t getVerify() override { return 0; }
  void setBreakChecking(uint8_t state) override { breakChecking = state; }
  host::DiskFreeInfo diskFree(uint8_t) override { return {}; }
  uint8_t switchCharacter() override {
    deliverPendingBreak();
    return switchChar;
  }
  void countryInfo(uint8_t* record) override;
  int16_t makeDirectory(const char*) override { return -5; }
  int16_t removeDirectory(const char*) override { return -5; }
  int16_t changeDirectory(const char*) override { return -3; }
  int16_t deleteFile(const char*) override { return -2; }
  int16_t createFile(const char*, uint16_t) override { return -5; }
  int16_t createUniqueFile(char*, uint16_t) override { return -5; }
  int16_t openFile(const char*, uint8_t) override { return -2; }
  int16_t closeFile(uint16_t handle) override;
  int32_t readFile(uint16_t, void*, uint16_t) override { return -6; }
  int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) override;
  int64_t seekFile(uint16_t, uint8_t, int32_t) override { return -6; }
  int32_t deviceInfo(uint16_t handle) override { return handle == 1 && outputIsFile ? 0x02 : 0x83; }
  int16_t fileAttributes(const char*, uint8_t, uint16_t) override { return -2; }
  int16_t forceDuplicate(uint16_t, uint16_t) override { return -6; }
  int16_t currentDirectory(uint8_t, char* buffer) override;
  int16_t resizeMemory(uint16_t) override { return 0; }
  [[noreturn]] void terminate(uint8_t code) override { throw FakeExit{code}; }
  uint16_t lastReturnCode() override { return 0; }
  int16_t findFirst(const char*, uint16_t) override { return -18; }
  int16_t findNext() override { return -18; }
  uint16_t currentProcess() override;
  int16_t renameFile(const char*, const char*) override { return -5; }
  int16_t fileDateTime(uint16_t, uint8_t, host::FileStamp&) override { return -6; }
  int16_t trueName(const char*, char*) override { return -3; }
  uint16_t hostRelease() override { return release; }
  uint8_t swapHandleEntry(uint8_t handle, uint8_t value) override;
  uint16_t programSegment() override { return 0x1000; }
  uint8_t* environmentBlock() override { return environment.data(); }
  uint16_t environmentParagraphs() override { return static_cast<uint16_t>(environment.size() / 16); }

  host::FarAddress processDescriptor() override { return {0x2000, 0}; }
  uint16_t systemDataSegment() override { return 0x3000; }
  // Each drive is served by another one, which keeps every drive a DOS drive.
  uint8_t servingDrive(uint8_t drive) override { return static_cast<uint8_t>(drive + 1); }
  uint16_t loggedInDrives() override { return 0; }
  void resetDrives(uint16_t) override {}
  uint16_t createQueue(uint8_t*) override;
  uint16_t openQueue(uint8_t* block) override;
  uint16_t readQueue(uint8_t*) override { return 0; }
  uint16_t readQueueConditional(uint8_t* block) override;
  uint16_t writeQueue(uint8_t* block) override;
  uint8_t* segment(uint16_t) override { return memory_.data(); }
  uint16_t diskEntry(uint16_t, uint16_t, uint16_t, const host::IoRequest*) override { return 0; }

  int consoleTokens() const { return consoleTokens_; }

 private:
  uint8_t nextKey();
  void deliverPendingBreak();
  static bool isConsoleQueue(const uint8_t* block);
  uint8_t drive_ = 2;
  int consoleTokens_ = 0;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x10000, 0);
};

// Runs programStart with this tail until the shell ends; returns its exit code.
int runShell(CoreFakeHost& host, const char* tail);

}  // namespace zebsh::testing
