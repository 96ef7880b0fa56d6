// A small scripted host for the console tests: it records what reaches handle 1 (and through
// which handle-table entry), serves keys from a script, answers device-information queries,
// and knows a few files and directories for attribute reads and searches. Everything else
// answers as a host without that service would.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/dos_services.h"
#include "host/native_services.h"

namespace zebsh::testing {

class FakeHost : public host::DosServices, public host::NativeServices {
 public:
  // Binds itself and starts the shell state afresh; unbinds itself when it goes.
  FakeHost();
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // One writeFile call on handle 1: the bytes and the handle-table entry it went through.
  struct Write {
    std::string bytes;
    uint8_t entry;
  };
  std::vector<Write> writes;
  std::string output() const;     // all written bytes in order
  bool breakDuringWrite = false;  // the next write is interrupted (leaves with Abort) after it lands

  std::string keys;  // served one per read, then 0Dh
  std::size_t keysRead = 0;
  int keyWithBreakReads = 0;
  int keyNoBreakReads = 0;

  std::map<uint16_t, int32_t> deviceWords;     // deviceInfo answers; missing: -6
  std::map<std::string, uint16_t> attributes;  // upper-case path -> attribute byte
  std::vector<std::string> searchPatterns;     // every findFirst pattern, as given
  int16_t searchResult = 0;                    // what findFirst answers

  std::array<uint8_t, 20> handleTable{};

  // The environment block: NAME=value entries in a 64-byte block.
  void setEnvironment(const std::vector<std::string>& entries);

  // --- DosServices ---
  uint8_t readKeyEcho() override { return nextKey(); }
  uint8_t readKeyNoBreak() override;
  uint8_t readKeyWithBreak() override;
  void bufferedInput(uint8_t*) override {}
  uint8_t keyWaiting() override { return 0; }
  uint8_t selectDisk(uint8_t) override { return 26; }
  uint8_t currentDisk() override { return 2; }
  void setTransferAddress(uint8_t* record) override { transferAddress_ = record; }
  void setBreakHandler(host::BreakHandler) override {}
  host::DosDate getDate() override { return {}; }
  host::DosTime getTime() override { return {}; }
  uint8_t setDate(const host::DosDate&) override { return 0xFF; }
  uint8_t setTime(const host::DosTime&) override { return 0xFF; }
  void setVerify(uint8_t) override {}
  uint8_t getVerify() override { return 0; }
  void setBreakChecking(uint8_t) override {}
  host::DiskFreeInfo diskFree(uint8_t) override { return {}; }
  uint8_t switchCharacter() override { return '/'; }
  void countryInfo(uint8_t*) override {}
  int16_t makeDirectory(const char*) override { return -5; }
  int16_t removeDirectory(const char*) override { return -5; }
  int16_t changeDirectory(const char*) override { return -3; }
  int16_t deleteFile(const char*) override { return -2; }
  int16_t createFile(const char*, uint16_t) override { return -5; }
  int16_t createUniqueFile(char*, uint16_t) override { return -5; }
  int16_t openFile(const char*, uint8_t) override { return -2; }
  int16_t closeFile(uint16_t) override { return -6; }
  int32_t readFile(uint16_t, void*, uint16_t) override { return -6; }
  int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) override;
  int64_t seekFile(uint16_t, uint8_t, int32_t) override { return -6; }
  int32_t deviceInfo(uint16_t handle) override;
  int16_t fileAttributes(const char* path, uint8_t set, uint16_t attributes) override;
  int16_t forceDuplicate(uint16_t, uint16_t) override { return -6; }
  int16_t currentDirectory(uint8_t, char* buffer) override;
  int16_t resizeMemory(uint16_t) override { return 0; }
  [[noreturn]] void terminate(uint8_t code) override;
  uint16_t lastReturnCode() override { return 0; }
  int16_t findFirst(const char* pattern, uint16_t attributes) override;
  int16_t findNext() override { return -18; }
  uint16_t currentProcess() override { return 0x1000; }
  int16_t renameFile(const char*, const char*) override { return -5; }
  int16_t fileDateTime(uint16_t, uint8_t, host::FileStamp&) override { return -6; }
  int16_t trueName(const char*, char*) override { return -3; }
  uint16_t hostRelease() override { return 0x1450; }
  uint8_t swapHandleEntry(uint8_t handle, uint8_t value) override;
  uint16_t programSegment() override { return 0x1000; }
  uint8_t* environmentBlock() override { return environment_.data(); }
  uint16_t environmentParagraphs() override { return static_cast<uint16_t>(environment_.size() / 16); }

  // --- NativeServices ---
  host::FarAddress processDescriptor() override { return {0x2000, 0}; }
  uint16_t systemDataSegment() override { return 0x3000; }
  // Every drive is served elsewhere, which makes it a DOS drive to the file layer.
  uint8_t servingDrive(uint8_t) override { return 0xFF; }
  uint16_t loggedInDrives() override { return 0; }
  void resetDrives(uint16_t) override {}
  uint16_t createQueue(uint8_t*) override { return 1; }
  uint16_t openQueue(uint8_t*) override { return 1; }
  uint16_t readQueue(uint8_t*) override { return 1; }
  uint16_t readQueueConditional(uint8_t*) override { return 1; }
  uint16_t writeQueue(uint8_t*) override { return 1; }
  uint8_t* segment(uint16_t) override { return memory_.data(); }
  uint16_t diskEntry(uint16_t, uint16_t, uint16_t, const host::IoRequest*) override { return 0; }

 private:
  uint8_t nextKey();
  uint8_t* transferAddress_ = nullptr;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x10000, 0);
  std::vector<uint8_t> environment_ = std::vector<uint8_t>(64, 0);
};

}  // namespace zebsh::testing
