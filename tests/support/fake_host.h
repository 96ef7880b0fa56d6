// An in-memory host for the unit tests and the fuzzers. It binds itself for its lifetime and
// answers from what the test set up:
//  - console: keys and lines from a script, every write to handle 1 kept with the handle-table
//    entry it went through, a pending Ctrl-C delivered to the shell's break entry;
//  - DOS: every file-system call logged in dosCalls and answered by dosResult when a test sets
//    it, else by the call's own setup (attributes, searchResult, ...) or the error DOS gives for
//    a missing file;
//  - native: the console queue and its token, the disk queue's lock depth, a system data segment
//    with a drive header and parameters per drive, and ZEB media as raw images in memory behind
//    a disk entry that logs every call and can fail any sector.
// A drive the fake was not told about is served by another drive, which makes it a DOS drive.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_services.h"
#include "host/native_services.h"

namespace zebsh::testing {

// The layout of a ZEB medium, in the units the drive parameters describe it.
struct FakeGeometry {
  uint16_t sectorSize = 128;
  uint16_t sectorsPerTrack = 26;
  uint16_t tracks = 77;
  uint16_t reservedTracks = 2;
  uint16_t blockSize = 1024;
  uint16_t directoryEntries = 64;
  uint16_t skew = 6;

  uint16_t highestBlock() const;
  uint16_t directoryBlocks() const { return static_cast<uint16_t>(directoryEntries * 32u / blockSize); }
  bool wideMap() const { return highestBlock() >= 256; }
  uint8_t extentMask() const;
};

FakeGeometry sssd8Format();  // 8in-sssd
FakeGeometry hd4mFormat();   // hd-4m
FakeGeometry dd5Format();    // 5in-dd

// One call of the disk entry.
struct DiskCall {
  uint16_t function = 0;
  uint16_t drive = 0;
  uint16_t track = 0;
  uint16_t sector = 0;
  uint8_t count = 0;
  bool queueHeld = false;  // the disk queue was locked (once) during the call
};

struct SectorFault {
  uint16_t track = 0;
  uint16_t sector = 0;  // logical, 0-based within the track
  bool onWrite = false;
  uint16_t status = 0x1001;  // AX of the answer
  int attempts = -1;         // -1: for ever
};

class FakeHost : public host::DosServices, public host::NativeServices {
 public:
  // Binds itself and starts the shell state afresh on drive C:, a DOS drive and current.
  // Unbinds itself (and clears the shell state again) when it goes.
  FakeHost();
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // --- Console ---
  // Keys are served from the front of keys, one per read. Once none is left every read answers
  // A (Abort, so a dialogue cannot wait for ever) and sets keysRanOut.
  std::string keys;
  std::size_t keysRead = 0;  // keys served from the script
  bool keysRanOut = false;
  int keyWithBreakReads = 0;
  int keyNoBreakReads = 0;
  std::vector<uint8_t> keyEntries;  // handle 0's table entry at each key read
  // Buffered input, one line per read; none left reads as "exit".
  std::deque<std::string> lines;
  std::vector<std::string> templates;  // the template each buffered read was offered
  bool inputEnded = false;             // what consoleInputEnded answers

  // One write to handle 1 (or a key echoed by 01h): the bytes and the handle-table entry they
  // went through, 1 being the console.
  struct Write {
    std::string bytes;
    uint8_t entry;
  };
  std::vector<Write> writes;
  std::string output() const;      // all written bytes in order
  std::string console() const;     // the bytes that reached the console
  std::string redirected() const;  // the bytes written while handle 1 was redirected
  bool breakDuringWrite = false;   // the next write is interrupted (leaves with Abort) after it lands

  // Ctrl-C noticed by the host: delivered once to the break entry at the next console call (or
  // switch-character read), as the platform does.
  bool breakPending = false;
  host::BreakHandler breakHandler = nullptr;
  int breakChecking = -1;  // what the shell last set, -1: never

  std::array<uint8_t, 20> handleTable{};    // 0, 1 and 2 lead to the console
  std::map<uint16_t, int32_t> deviceWords;  // deviceInfo answers; 0-2 start as the console; missing: -6
  uint8_t switchChar = '/';
  uint16_t release = 0x1450;
  uint16_t currentProcessSegment = programSegmentPrefix;  // the process the host is serving
  host::DosDate date;                                     // the clock: 1-01-1980 0:00 unless a test sets it
  host::DosTime time;

  // The environment block: NAME=value entries in a 64-byte block, vouched for by a memory-control
  // block that names the program segment as its owner.
  std::vector<uint8_t> environment = std::vector<uint8_t>(64, 0);
  void setEnvironment(const std::vector<std::string>& entries);
  void setEnvironmentControl(char signature, uint16_t owner);
  std::string environmentEntries() const;  // entries joined with "|"

  // --- DOS file system ---
  std::vector<std::string> dosCalls;           // "open C:\A.TXT 2", "close 5", ...
  std::optional<int32_t> dosResult;            // when set, every logged call answers it
  std::map<std::string, uint16_t> attributes;  // upper-case path -> attributes, for 43h reads
  std::vector<std::string> searchPatterns;     // every findFirst pattern, as given
  int16_t searchResult = 0;                    // findFirst's answer; 0 finds FOUND.TXT
  std::vector<uint8_t> closedHandles;          // every handle closed, in order
  std::string directory;                       // what currentDirectory reports
  bool directoryFails = false;                 // currentDirectory is abandoned with Abort
  host::DiskFreeInfo freeInfo;                 // FFFFh sectors per cluster: invalid drive
  host::FileStamp stampResult;                 // what a 57h read reports
  uint8_t currentDrive = 2;                    // the DOS current drive, 0 = A
  uint8_t* transferAddress = nullptr;

  // --- Native: queues and drives ---
  bool consoleQueueExists = false;
  int consoleTokens() const { return consoleTokens_; }
  int queueDepth = 0;  // locks of the disk queue not yet released
  std::vector<DiskCall> diskCalls;
  uint16_t lastResetMask = 0;

  // A formatted medium (directory all E5h, label and stamp entries as asked) or a raw image.
  void addZebDrive(uint16_t drive, const FakeGeometry& geometry, const std::string& label = {},
                   bool stamps = true);
  void addZebImage(uint16_t drive, const FakeGeometry& geometry, std::vector<uint8_t> raw);
  // A drive served by itself whose parameters mark it as no ZEB medium.
  void addDosDrive(uint16_t drive);
  std::vector<uint8_t>& rawImage(uint16_t drive) { return drives_.at(drive).raw; }
  // Logical block contents through the skew (E5h beyond the image's end).
  std::vector<uint8_t> block(uint16_t drive, uint16_t number) const;
  void putBlock(uint16_t drive, uint16_t number, const std::vector<uint8_t>& bytes);
  // The directory entry at index (bytes of 32).
  std::vector<uint8_t> entry(uint16_t drive, uint16_t index) const;
  void putEntry(uint16_t drive, uint16_t index, const std::vector<uint8_t>& bytes);
  // Overwrites one byte of the drive's DriveParameters.
  void patchParameters(uint16_t drive, uint16_t offset, uint8_t value);

  void setMediaChanged(uint16_t drive);
  // Selecting the drive answers this BIOS status, attempts times (-1: for ever).
  void setSelectStatus(uint16_t drive, uint8_t biosStatus, int attempts = -1);
  // Called at every select, before the host answers (a test changes the drive there).
  std::function<void()> onSelect;
  void setWriteProtected(uint16_t drive, bool on) { drives_.at(drive).writeProtected = on; }
  void addFault(uint16_t drive, SectorFault fault) { drives_.at(drive).faults.push_back(fault); }
  void clearFaults(uint16_t drive) { drives_.at(drive).faults.clear(); }
  void mapDrive(uint16_t drive, uint8_t servedBy) { serving_[drive] = servedBy; }
  void excludeDrive(uint16_t drive);

  static constexpr uint16_t systemSegment = 0x0100;
  static constexpr uint16_t processSegment = 0x0200;  // the process descriptor
  static constexpr uint16_t excludedSegment = 0x0300;
  static constexpr uint16_t programSegmentPrefix = 0x1000;
  static constexpr uint16_t environmentSegment = 0x1234;

  // --- host::DosServices ---
  uint8_t readKeyEcho() override;
  uint8_t readKeyNoBreak() override;
  uint8_t readKeyWithBreak() override;
  void bufferedInput(uint8_t* buffer) override;
  uint8_t keyWaiting() override { return keys.empty() ? 0 : 1; }
  bool consoleInputEnded() override { return inputEnded; }
  uint8_t selectDisk(uint8_t drive) override;
  uint8_t currentDisk() override { return currentDrive; }
  void setTransferAddress(uint8_t* record) override { transferAddress = record; }
  void setBreakHandler(host::BreakHandler handler) override { breakHandler = handler; }
  host::DosDate getDate() override { return date; }
  host::DosTime getTime() override { return time; }
  uint8_t setDate(const host::DosDate&) override { return 0xFF; }
  uint8_t setTime(const host::DosTime&) override { return 0xFF; }
  void setVerify(uint8_t) override {}
  uint8_t getVerify() override { return 0; }
  void setBreakChecking(uint8_t state) override { breakChecking = state; }
  host::DiskFreeInfo diskFree(uint8_t drive) override;
  uint8_t switchCharacter() override;
  void countryInfo(uint8_t* record) override;
  int16_t makeDirectory(const char* path) override;
  int16_t removeDirectory(const char* path) override;
  int16_t changeDirectory(const char* path) override;
  int16_t deleteFile(const char* path) override;
  int16_t createFile(const char* path, uint16_t attributeBits) override;
  int16_t createUniqueFile(char*, uint16_t) override { return -5; }
  int16_t openFile(const char* path, uint8_t mode) override;
  int16_t closeFile(uint16_t handle) override;
  int16_t closeFileWithAttributes(uint16_t handle, uint16_t attributeBits) override;
  int32_t readFile(uint16_t handle, void* buffer, uint16_t count) override;
  int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) override;
  int64_t seekFile(uint16_t handle, uint8_t origin, int32_t offset) override;
  int32_t deviceInfo(uint16_t handle) override;
  int16_t fileAttributes(const char* path, uint8_t set, uint16_t attributeBits) override;
  int16_t forceDuplicate(uint16_t, uint16_t) override { return -6; }
  int16_t currentDirectory(uint8_t drive, char* buffer) override;
  int16_t resizeMemory(uint16_t) override { return 0; }
  [[noreturn]] void terminate(uint8_t code) override;  // throws platform::ProcessExit
  uint16_t lastReturnCode() override { return 0; }
  int16_t findFirst(const char* pattern, uint16_t attributeBits) override;
  int16_t findNext() override;
  uint16_t currentProcess() override { return currentProcessSegment; }
  int16_t renameFile(const char* oldPath, const char* newPath) override;
  int16_t fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) override;
  int16_t trueName(const char*, char*) override { return -3; }
  uint16_t hostRelease() override { return release; }
  uint8_t swapHandleEntry(uint8_t handle, uint8_t value) override;
  uint16_t programSegment() override { return programSegmentPrefix; }
  uint8_t* environmentBlock() override { return environment.data(); }
  uint16_t environmentParagraphs() override { return static_cast<uint16_t>(environment.size() / 16); }

  // --- host::NativeServices ---
  host::FarAddress processDescriptor() override { return {processSegment, 0}; }
  uint16_t systemDataSegment() override { return systemSegment; }
  uint8_t servingDrive(uint8_t drive) override;
  uint16_t loggedInDrives() override { return 0; }
  void resetDrives(uint16_t mask) override;
  uint16_t createQueue(uint8_t* descriptor) override;
  uint16_t openQueue(uint8_t* block) override;
  uint16_t readQueue(uint8_t* block) override;
  uint16_t readQueueConditional(uint8_t* block) override;
  uint16_t writeQueue(uint8_t* block) override;
  uint8_t* segment(uint16_t number) override;
  uint16_t diskEntry(uint16_t function, uint16_t cx, uint16_t dx, const host::IoRequest* request) override;

 private:
  struct Drive {
    bool zeb = false;
    FakeGeometry geometry;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> skewTable;  // logical sector -> physical (1-based)
    bool writeProtected = false;
    uint8_t selectStatus = 0;
    int selectAttempts = 0;
    std::vector<SectorFault> faults;
  };

  uint8_t nextKey();
  void deliverPendingBreak();
  // Logs "call arguments" and answers dosResult, or unset the call's own answer.
  int32_t logged(const std::string& call, const std::string& arguments, int32_t answer);

  uint16_t headerOffset(uint16_t drive) const { return static_cast<uint16_t>(0x1000 + 16 * drive); }
  uint16_t parametersOffset(uint16_t drive) const { return static_cast<uint16_t>(0x2000 + 16 * drive); }
  void writeParameters(uint16_t drive);
  std::size_t sectorOffset(const Drive& d, uint32_t track, uint32_t sector) const;
  void appendSector(const Drive& d, std::size_t at, std::vector<uint8_t>& out) const;
  uint16_t transfer(Drive& d, bool write, const host::IoRequest& request);

  int consoleTokens_ = 0;
  std::map<uint16_t, Drive> drives_;
  std::map<uint16_t, uint8_t> serving_;
  std::map<uint16_t, std::vector<uint8_t>> segments_;
};

// Runs programStart with this tail until the shell ends; returns its exit code.
int runShell(FakeHost& host, const char* tail);

}  // namespace zebsh::testing
