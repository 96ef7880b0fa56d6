/*
 * Plays the host for the shell from scripted data. The constructor binds the object, a test then
 * fills in its lines, keys and flags, and runShell starts the shell, which consumes them while its
 * output and handle use are recorded. Key reads, line reads and writes first deliver a pending
 * break.
 */
#include "core_fake_host.h"

#include <cstring>

#include "core/recovery.h"
#include "core/shell_state.h"
#include "core/startup.h"
#include "host/host.h"

namespace zebsh::testing {

CoreFakeHost::CoreFakeHost() {
  handleTable.fill(0xFF);
  handleTable[0] = handleTable[1] = handleTable[2] = 1;
  host::bind(this, this);
  resetShellState();
  // Every segment reads this one memory: the environment's segment at offset 2Ch of the
  // program segment prefix, its control block at offset 0.
  host::pokeWord(memory_.data() + 0x2C, 0x1234);
  // The owner equals what programSegment() returns, so the environment block starts out as the
  // shell's own.
  setEnvironmentControl('M', 0x1000);
}

void CoreFakeHost::setEnvironmentControl(char signature, uint16_t owner) {
  memory_[0] = static_cast<uint8_t>(signature);
  host::pokeWord(memory_.data() + 1, owner);
}

void CoreFakeHost::setEnvironment(const std::vector<std::string>& entries) {
  // Clearing first leaves a zero byte after the last entry, which ends the list: "A=1" and "B=2"
  // fill bytes 0 to 7 and byte 8 stays 0. Entries must leave room for that byte.
  std::fill(environment.begin(), environment.end(), 0);
  std::size_t at = 0;
  for (const std::string& entry : entries) {
    std::memcpy(environment.data() + at, entry.c_str(), entry.size() + 1);
    at += entry.size() + 1;
  }
}

std::string CoreFakeHost::environmentEntries() const {
  std::string joined;
  std::size_t at = 0;
  while (at < environment.size() && environment[at] != 0) {
    const char* entry = reinterpret_cast<const char*>(environment.data() + at);
    if (!joined.empty()) joined += '|';
    joined += entry;
    at += std::strlen(entry) + 1;
  }
  return joined;
}

uint8_t CoreFakeHost::nextKey() {
  deliverPendingBreak();
  keyEntries.push_back(handleTable[0]);
  return keysRead < keys.size() ? static_cast<uint8_t>(keys[keysRead++]) : 0x0D;
}

void CoreFakeHost::deliverPendingBreak() {
  if (!breakPending || breakHandler == nullptr) return;
  // Cleared before the call, so a handler that throws or makes another console call does not get
  // the same break twice.
  breakPending = false;
  breakHandler();
}

void CoreFakeHost::bufferedInput(uint8_t* buffer) {
  // The template the shell offers: the text before the carriage return it placed.
  const uint8_t count = buffer[1];
  templates.emplace_back(buffer[2 + count] == '\r' ? std::string(reinterpret_cast<char*>(buffer + 2), count)
                                                   : std::string("<no CR>"));
  // The template is already recorded here, but no line is taken yet: if the handler throws, the
  // line stays queued for the next read.
  deliverPendingBreak();
  std::string line = lines.empty() ? "exit" : lines.front();
  if (!lines.empty()) lines.pop_front();
  // The capacity in buffer[0] counts the carriage return and must be at least 1; 128 leaves 127
  // characters, with the return at buffer[129].
  const std::size_t room = buffer[0] - 1u;
  if (line.size() > room) line.resize(room);
  std::memcpy(buffer + 2, line.data(), line.size());
  buffer[1] = static_cast<uint8_t>(line.size());
  buffer[2 + line.size()] = '\r';
}

uint8_t CoreFakeHost::selectDisk(uint8_t drive) {
  if (drive < 26) drive_ = drive;
  return 26;
}

int16_t CoreFakeHost::closeFile(uint16_t handle) {
  closedHandles.push_back(static_cast<uint8_t>(handle));
  return -6;
}

int32_t CoreFakeHost::writeFile(uint16_t handle, const void* buffer, uint16_t count) {
  deliverPendingBreak();
  if (handle != 1) return -6;
  output.append(static_cast<const char*>(buffer), count);
  return count;
}

int16_t CoreFakeHost::currentDirectory(uint8_t, char* buffer) {
  if (directoryFails) throw RecoveryExit{Abort};
  std::strncpy(buffer, directory.c_str(), 63);
  // strncpy adds no terminator when the directory has 63 or more characters.
  buffer[63] = '\0';
  return 0;
}

void CoreFakeHost::countryInfo(uint8_t* record) {
  std::memset(record, 0, host::countryInfoSize);
  record[11] = '-';  // month-day-year with "-", the time with ":"
  record[13] = ':';
}

uint16_t CoreFakeHost::currentProcess() { return currentProcessSegment; }

uint8_t CoreFakeHost::swapHandleEntry(uint8_t handle, uint8_t value) {
  const uint8_t old = handleTable.at(handle);
  handleTable.at(handle) = value;
  return old;
}

bool CoreFakeHost::isConsoleQueue(const uint8_t* block) { return std::memcmp(block + 8, "DOzod   ", 8) == 0; }

uint16_t CoreFakeHost::createQueue(uint8_t* descriptor) {
  if (std::memcmp(descriptor + 6, "DOzod   ", 8) == 0) consoleQueueExists = true;
  return 0;
}

uint16_t CoreFakeHost::openQueue(uint8_t* block) {
  if (!isConsoleQueue(block)) return 0;
  // A token held by another shell implies that the queue exists, even if createQueue was never
  // called here.
  return consoleQueueExists || consoleTokenTaken ? 0 : 1;
}

uint16_t CoreFakeHost::readQueueConditional(uint8_t* block) {
  // Creating the queue adds no token; a read succeeds only after a writeQueue, and each success
  // uses one up.
  if (!isConsoleQueue(block) || consoleTokenTaken || consoleTokens_ == 0) return 1;
  --consoleTokens_;
  return 0;
}

uint16_t CoreFakeHost::writeQueue(uint8_t* block) {
  if (isConsoleQueue(block)) ++consoleTokens_;
  return 0;
}

int runShell(CoreFakeHost&, const char* tail) {
  try {
    programStart(tail);
  } catch (const FakeExit& exit) {
    return exit.code;
  }
  return -1;  // not reached: programStart ends only through terminate
}

}  // namespace zebsh::testing
