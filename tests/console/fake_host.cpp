/*
 * Answers host calls from data a test sets up and records what arrives, so both sides can be
 * checked without a real host. An instance is bound as both service interfaces from construction
 * to destruction. Tests fill the public fields first, then read the records.
 */
#include "fake_host.h"

#include <algorithm>
#include <cstring>

#include "core/recovery.h"
#include "core/shell_state.h"
#include "host/host.h"

namespace zebsh::testing {
namespace {

std::string upperCased(const char* text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace

FakeHost::FakeHost() {
  handleTable.fill(0xFF);
  handleTable[0] = handleTable[1] = handleTable[2] = 1;  // the console
  host::bind(this, this);
  resetShellState();
  shell.currentDrive = 2;
}

FakeHost::~FakeHost() { host::bind(nullptr, nullptr); }

std::string FakeHost::output() const {
  std::string all;
  for (const Write& write : writes) all += write.bytes;
  return all;
}

void FakeHost::setEnvironment(const std::vector<std::string>& entries) {
  std::fill(environment_.begin(), environment_.end(), 0);
  std::size_t at = 0;
  for (const std::string& entry : entries) {
    // The copy includes each terminating NUL, so "A=1" and "B=2" land at offsets 0 and 4. All
    // entries with their NULs must leave at least one zero byte of the 64 to end the block.
    std::memcpy(environment_.data() + at, entry.c_str(), entry.size() + 1);
    at += entry.size() + 1;
  }
}

uint8_t FakeHost::nextKey() { return keysRead < keys.size() ? static_cast<uint8_t>(keys[keysRead++]) : 0x0D; }

uint8_t FakeHost::readKeyNoBreak() {
  ++keyNoBreakReads;
  return nextKey();
}

uint8_t FakeHost::readKeyWithBreak() {
  ++keyWithBreakReads;
  return nextKey();
}

int32_t FakeHost::writeFile(uint16_t handle, const void* buffer, uint16_t count) {
  if (handle != 1) return -6;
  // The table entry is stored at the time of the write, so a later swapHandleEntry does not alter
  // earlier records.
  writes.push_back({std::string(static_cast<const char*>(buffer), count), handleTable[1]});
  if (breakDuringWrite) {
    // Cleared before leaving, so only one write is interrupted.
    breakDuringWrite = false;
    raiseRecovery(Abort);
  }
  return count;
}

int32_t FakeHost::deviceInfo(uint16_t handle) {
  const auto found = deviceWords.find(handle);
  return found == deviceWords.end() ? -6 : found->second;
}

int16_t FakeHost::fileAttributes(const char* path, uint8_t set, uint16_t) {
  if (set != 0) return -5;
  // Keys must be stored in upper case, or no path will match them.
  const auto found = attributes.find(upperCased(path));
  return found == attributes.end() ? int16_t{-2} : static_cast<int16_t>(found->second);
}

int16_t FakeHost::currentDirectory(uint8_t, char* buffer) {
  buffer[0] = 0;
  return 0;
}

void FakeHost::terminate(uint8_t) { std::abort(); }

int16_t FakeHost::findFirst(const char* pattern, uint16_t) {
  searchPatterns.emplace_back(pattern);
  if (searchResult == 0 && transferAddress_ != nullptr) {
    // Clearing first makes every field except the name, at offset 30, read as zero.
    std::memset(transferAddress_, 0, host::searchRecordSize);
    std::strcpy(reinterpret_cast<char*>(transferAddress_) + 30, "FOUND.TXT");
  }
  return searchResult;
}

uint8_t FakeHost::swapHandleEntry(uint8_t handle, uint8_t value) {
  const uint8_t old = handleTable.at(handle);
  handleTable.at(handle) = value;
  return old;
}

}  // namespace zebsh::testing
