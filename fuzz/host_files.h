// The in-memory host with host files: the fake host of the unit tests, whose DOS drives hold no
// files, given a table of files in the root of every DOS drive, so that what needs a host file
// works in a fuzz run: redirection and pipes (their files, the ZEB drives' host copies included),
// COPY and TYPE, DEL, REN and DIR. Handles follow DOS: the handle table's entry leads to a system
// file that counts the handles sharing it (entry 1 stays the console), a duplicate shares its
// position, and a file deleted while open lives on until its last handle closes. While handle 0
// leads to a file, key and line reads take its bytes as the platform does (Ctrl-Z at its end).
// There are no subdirectories, and a file stops growing at a fixed size, so that no input can
// take all memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace zebsh::fuzzing {

class HostFilesHost : public testing::FakeHost {
 public:
  static constexpr std::size_t largestFile = 64 * 1024;

  HostFilesHost();

  uint8_t readKeyEcho() override;
  uint8_t readKeyNoBreak() override;
  uint8_t readKeyWithBreak() override;
  void bufferedInput(uint8_t* buffer) override;

  int16_t deleteFile(const char* path) override;
  int16_t createFile(const char* path, uint16_t attributeBits) override;
  int16_t createUniqueFile(char* directory, uint16_t attributeBits) override;
  int16_t openFile(const char* path, uint8_t mode) override;
  int16_t closeFile(uint16_t handle) override;
  int32_t readFile(uint16_t handle, void* buffer, uint16_t count) override;
  int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) override;
  int64_t seekFile(uint16_t handle, uint8_t origin, int32_t offset) override;
  int32_t deviceInfo(uint16_t handle) override;
  int16_t fileAttributes(const char* path, uint8_t set, uint16_t attributeBits) override;
  int16_t forceDuplicate(uint16_t handle, uint16_t target) override;
  int16_t findFirst(const char* pattern, uint16_t attributeBits) override;
  int16_t findNext() override;
  int16_t renameFile(const char* oldPath, const char* newPath) override;
  int16_t fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) override;

 protected:
  // Handle 0 leads to a file (a redirection or a pipe), not to the console.
  bool inputRedirected() const;

 private:
  struct HostFile {
    std::vector<uint8_t> bytes;
    uint16_t attributes = 0;
    host::FileStamp stamp;
    uint32_t slot = 0;  // the order of making, which searches follow
  };
  struct SystemFile {
    std::shared_ptr<HostFile> file;  // none: the entry is free
    uint8_t access = 0;              // 0 read, 1 write, 2 both
    uint32_t position = 0;
    int handles = 0;
  };

  // The key of a path ("C:\NAME.EXT"), or -error when it names no file in a drive's root.
  int16_t keyOf(const char* path, std::string& key) const;
  int16_t openKey(const std::string& key, uint8_t access);
  SystemFile* fileOf(uint16_t handle);
  int redirectedByte();
  // The files matching the search record's pattern, from its next position on.
  int16_t searchFrom(uint8_t* record);

  std::map<std::string, std::shared_ptr<HostFile>> files_;
  std::vector<SystemFile> systemFiles_ = std::vector<SystemFile>(64);
  uint32_t uniqueCounter_ = 0;
  uint32_t slotCounter_ = 0;
};

}  // namespace zebsh::fuzzing
