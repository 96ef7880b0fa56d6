// An in-memory host for the file-access layer: DOS calls that are logged and answered from a
// script, a system data segment with drive headers and parameters, and ZEB media as raw images
// in memory behind a disk entry that logs every call and can fail any sector.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/dos_services.h"
#include "host/native_services.h"

namespace zebsh::testing {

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

struct DiskCall {
  uint16_t function = 0;
  uint16_t drive = 0;
  uint16_t track = 0;
  uint16_t sector = 0;
  uint8_t count = 0;
  bool queueHeld = false;
};

struct SectorFault {
  uint16_t track = 0;
  uint16_t sector = 0;  // logical, 0-based within the track
  bool onWrite = false;
  uint16_t status = 0x1001;  // AX of the answer
  int attempts = -1;         // -1: for ever
};

class MediaFakeHost : public host::DosServices, public host::NativeServices {
 public:
  MediaFakeHost();  // binds itself; drive C: is a DOS drive and current
  ~MediaFakeHost() override;

  // A formatted medium (directory all E5h, label and stamp entries as asked) or a raw image.
  void addZebDrive(uint16_t drive, const FakeGeometry& geometry, const std::string& label = {},
                   bool stamps = true);
  void addZebImage(uint16_t drive, const FakeGeometry& geometry, std::vector<uint8_t> raw);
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
  void setSelectStatus(uint16_t drive, uint8_t biosStatus, int attempts = -1);
  void setWriteProtected(uint16_t drive, bool on) { drives_.at(drive).writeProtected = on; }
  void addFault(uint16_t drive, SectorFault fault) { drives_.at(drive).faults.push_back(fault); }
  void mapDrive(uint16_t drive, uint8_t servedBy) { serving_[drive] = servedBy; }
  void excludeDrive(uint16_t drive);

  // Console side.
  std::string keys;         // answers read by function 01h, in order
  bool keysRanOut = false;  // a read found no key left (answered with A)
  std::string console;      // bytes written to handle 1 while it leads to the console
  std::string redirected;   // bytes written to handle 1 while it is redirected
  std::array<uint8_t, 20> handles{};

  // DOS side: every call of the DOS branch is logged; results come from dosResult.
  std::vector<std::string> dosCalls;
  int32_t dosResult = 0;
  host::DiskFreeInfo freeInfo;
  host::FileStamp stampResult;
  host::DosDate date;
  host::DosTime time;
  uint8_t currentDrive = 2;
  uint8_t* transferAddress = nullptr;

  std::vector<DiskCall> diskCalls;
  int queueDepth = 0;
  int resets = 0;
  uint16_t lastResetMask = 0;

  // host::DosServices
  uint8_t readKeyEcho() override;
  uint8_t readKeyNoBreak() override { return readKeyEcho(); }
  uint8_t readKeyWithBreak() override { return readKeyEcho(); }
  void bufferedInput(uint8_t*) override {}
  uint8_t keyWaiting() override { return 0; }
  uint8_t selectDisk(uint8_t drive) override;
  uint8_t currentDisk() override { return currentDrive; }
  void setTransferAddress(uint8_t* record) override { transferAddress = record; }
  void setBreakHandler(host::BreakHandler) override {}
  host::DosDate getDate() override { return date; }
  host::DosTime getTime() override { return time; }
  uint8_t setDate(const host::DosDate&) override { return 0; }
  uint8_t setTime(const host::DosTime&) override { return 0; }
  void setVerify(uint8_t) override {}
  uint8_t getVerify() override { return 0; }
  void setBreakChecking(uint8_t) override {}
  host::DiskFreeInfo diskFree(uint8_t drive) override;
  uint8_t switchCharacter() override { return '/'; }
  void countryInfo(uint8_t*) override {}
  int16_t makeDirectory(const char* path) override { return logged("md", path); }
  int16_t removeDirectory(const char* path) override { return logged("rd", path); }
  int16_t changeDirectory(const char* path) override { return logged("cd", path); }
  int16_t deleteFile(const char* path) override { return logged("delete", path); }
  int16_t createFile(const char* path, uint16_t attributes) override;
  int16_t createUniqueFile(char*, uint16_t) override { return -5; }
  int16_t openFile(const char* path, uint8_t mode) override;
  int16_t closeFile(uint16_t handle) override;
  int32_t readFile(uint16_t handle, void* buffer, uint16_t count) override;
  int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) override;
  int64_t seekFile(uint16_t handle, uint8_t origin, int32_t offset) override;
  int32_t deviceInfo(uint16_t) override { return 0; }
  int16_t fileAttributes(const char* path, uint8_t set, uint16_t attributes) override;
  int16_t forceDuplicate(uint16_t, uint16_t) override { return 0; }
  int16_t currentDirectory(uint8_t drive, char* buffer) override;
  int16_t resizeMemory(uint16_t) override { return 0; }
  [[noreturn]] void terminate(uint8_t code) override;
  uint16_t lastReturnCode() override { return 0; }
  int16_t findFirst(const char* pattern, uint16_t attributes) override;
  int16_t findNext() override;
  uint16_t currentProcess() override { return 0; }
  int16_t renameFile(const char* oldPath, const char* newPath) override;
  int16_t fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) override;
  int16_t trueName(const char*, char*) override { return -3; }
  uint16_t hostRelease() override { return 0x1450; }
  uint8_t swapHandleEntry(uint8_t handle, uint8_t value) override;
  uint16_t programSegment() override { return 0; }
  uint8_t* environmentBlock() override { return nullptr; }
  uint16_t environmentParagraphs() override { return 0; }

  // host::NativeServices
  host::FarAddress processDescriptor() override { return {processSegment, 0}; }
  uint16_t systemDataSegment() override { return systemSegment; }
  uint8_t servingDrive(uint8_t drive) override;
  uint16_t loggedInDrives() override { return 0; }
  void resetDrives(uint16_t mask) override;
  uint16_t createQueue(uint8_t*) override { return 0; }
  uint16_t openQueue(uint8_t*) override { return 0; }
  uint16_t readQueue(uint8_t* block) override;
  uint16_t readQueueConditional(uint8_t*) override { return 0; }
  uint16_t writeQueue(uint8_t* block) override;
  uint8_t* segment(uint16_t number) override;
  uint16_t diskEntry(uint16_t function, uint16_t cx, uint16_t dx, const host::IoRequest* request) override;

  static constexpr uint16_t systemSegment = 0x0100;
  static constexpr uint16_t processSegment = 0x0200;
  static constexpr uint16_t excludedSegment = 0x0300;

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

  int16_t logged(const std::string& call, const std::string& path);
  uint16_t headerOffset(uint16_t drive) const { return static_cast<uint16_t>(0x1000 + 16 * drive); }
  uint16_t parametersOffset(uint16_t drive) const { return static_cast<uint16_t>(0x2000 + 16 * drive); }
  void writeParameters(uint16_t drive);
  std::size_t sectorOffset(const Drive& d, uint32_t track, uint32_t sector) const;
  void appendSector(const Drive& d, std::size_t at, std::vector<uint8_t>& out) const;
  uint16_t transfer(Drive& d, bool write, const host::IoRequest& request);

  std::map<uint16_t, Drive> drives_;
  std::map<uint16_t, uint8_t> serving_;
  std::map<uint16_t, std::vector<uint8_t>> segments_;
};

// Bytes 0..n-1 of a fixed pseudo-random sequence, so two files of one size differ by seed.
std::vector<uint8_t> patternBytes(std::size_t n, uint32_t seed);

}  // namespace zebsh::testing
