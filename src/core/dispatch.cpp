#include "core/dispatch.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "fs/file_access.h"
#include "host/host.h"
#include "host/run_report.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr int namesPerListingLine = 8;
// Directories and system files count when a drive is checked.
constexpr uint16_t driveCheckAttributes = attrDirectory | attrSystem;

void listCommands() {
  printFormatted("Indbyggede kommandoer:\r\n");
  int listed = 0;
  for (int row = 0; row < commandTableSize; ++row) {
    if (!commandTable[row].listed) continue;
    ++listed;
    // The eighth name of a row ends the line, the others are padded to ten columns. With 31 listed
    // commands the output is three full rows and seven names, so the last line still owes its end.
    printFormatted(listed % namesPerListingLine == 0 ? "%s\r\n" : "%-10s", commandTable[row].name);
  }
  if (listed % namesPerListingLine == 0) shell.newlineOwed = false;
}

void runEntry(const CommandEntry& entry, char* rest) {
  char* argument = skipBlanks(rest);
  if (entry.missingArgumentMessage != nullptr && *argument == '\0') {
    if (entry.missingArgumentMessage == syntaxError) host::noteFailure();
    printFormatted("%s", entry.missingArgumentMessage);
    return;
  }
  shell.newlineOwed = false;
  shell.commandRunning = true;
  entry.handler(argument, rest);
  shell.commandRunning = false;
}

// A bare "b:" makes drive B current once a search on it shows that the drive can be read.
void changeDrive(char* token) {
  const char letter = token[0];
  if (letter < 'a' || letter > 'z') {
    reportError(invalidDrive);
    return;
  }
  // On failure both the host's drive and shell.currentDrive keep their old value.
  if (prepareSearchSpec(token, driveCheckAttributes, false) != 0) return;
  const uint8_t drive = static_cast<uint8_t>(letter - 'a');
  host::dos().selectDisk(drive);
  shell.currentDrive = drive;
  shell.newlineOwed = false;
}

}  // namespace

// Names must be lower case and fit commandWordMax, because the typed word is lowered and cut
// before an exact comparison. Rows that are not listed still run, and several names may share a
// handler.
const CommandEntry commandTable[] = {
    {"batch", batchCommand, fileNamesMissing, false},
    {"break", breakCommand, nullptr, true},
    {"call", batchCommand, fileNamesMissing, false},
    {"chdir", changeDirectoryCommand, nullptr, true},
    {"cd", changeDirectoryCommand, nullptr, true},
    {"copy", copyCommand, fileNamesMissing, true},
    {"date", dateCommand, nullptr, true},
    {"del", deleteCommand, fileNamesMissing, true},
    {"dir", dirCommand, nullptr, true},
    {"delq", deleteQueryCommand, fileNamesMissing, true},
    {"era", deleteCommand, fileNamesMissing, true},
    {"eraq", deleteQueryCommand, fileNamesMissing, true},
    {"erase", deleteCommand, fileNamesMissing, true},
    {"mkdir", makeDirectoryCommand, directoryMissing, true},
    {"md", makeDirectoryCommand, directoryMissing, true},
    {"more", moreCommand, nullptr, true},
    {"path", pathCommand, nullptr, true},
    {"prompt", promptCommand, nullptr, true},
    {"rename", renameCommand, fileNamesMissing, true},
    {"ren", renameCommand, fileNamesMissing, true},
    {"rmdir", removeDirectoryCommand, directoryMissing, true},
    {"rd", removeDirectoryCommand, directoryMissing, true},
    {"time", timeCommand, nullptr, true},
    {"type", typeCommand, fileNamesMissing, true},
    {"ver", verCommand, nullptr, true},
    {"vol", volCommand, nullptr, true},
    {"user", userCommand, nullptr, true},
    {"bruger", userCommand, nullptr, true},
    {"cls", clsCommand, nullptr, true},
    {"echo", echoCommand, nullptr, true},
    {"exit", exitCommand, nullptr, true},
    {"for", forCommand, syntaxError, false},
    {"goto", gotoCommand, syntaxError, false},
    {"if", ifCommand, syntaxError, false},
    {"pause", pauseCommand, nullptr, true},
    {"rem", remCommand, nullptr, false},
    {"set", setCommand, nullptr, true},
    {"shift", shiftCommand, nullptr, false},
};
const int commandTableSize = sizeof commandTable / sizeof commandTable[0];
static_assert(sizeof commandTable / sizeof commandTable[0] == 38, "the table has 38 rows");

namespace {

// A command word (at most commandWordMax bytes) as one number, its first byte lowest: every
// line is dispatched, so the table is searched by comparing numbers, not texts.
static_assert(commandWordMax <= 8, "a word fits in 64 bits");
uint64_t wordKey(const char* word) {
  uint64_t key = 0;
  for (int i = 0; i < commandWordMax && word[i] != '\0'; ++i) {
    key |= static_cast<uint64_t>(static_cast<uint8_t>(word[i])) << (8 * i);
  }
  return key;
}

// The rows by the keys of their words, open-addressed: a word takes a probe or two.
class CommandIndex {
 public:
  CommandIndex() {
    slots_.fill(-1);
    for (std::size_t row = 0; row < std::size(commandTable); ++row) {
      keys_[row] = wordKey(commandTable[row].name);
      std::size_t slot = slotOf(keys_[row]);
      while (slots_[slot] != -1) slot = (slot + 1) % slots_.size();
      slots_[slot] = static_cast<int8_t>(row);
    }
  }

  const CommandEntry* find(uint64_t key) const {
    for (std::size_t slot = slotOf(key); slots_[slot] != -1; slot = (slot + 1) % slots_.size()) {
      if (keys_[slots_[slot]] == key) return &commandTable[slots_[slot]];
    }
    return nullptr;
  }

 private:
  static constexpr int slotBits = 7;  // 128 slots for the 38 rows: the probes stay short
  static std::size_t slotOf(uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - slotBits));
  }

  std::array<uint64_t, std::size(commandTable)> keys_{};
  std::array<int8_t, std::size_t{1} << slotBits> slots_{};
};

}  // namespace

const CommandEntry* findCommand(const char* word) {
  static const CommandIndex index;
  return index.find(wordKey(word));
}

void dispatchCommand(char* command) {
  shell.newlineOwed = true;
  if (command[0] == '?') {
    listCommands();
    return;
  }
  if (!isPathChar(command[0]) || command[0] == '.') {
    shell.newlineOwed = false;
    return;
  }
  char word[commandWordMax + 1];
  int length = 0;
  while (length < commandWordMax && isNameChar(command[length])) {
    word[length] = toLowerAscii(command[length]);
    ++length;
  }
  word[length] = '\0';
  if (const CommandEntry* entry = findCommand(word)) {
    runEntry(*entry, command + length);
    return;
  }
  // Room for the token and the "*.*" the drive check appends to it.
  char token[pathTokenMax + 5];
  scanPathToken(token, command, false);
  toLowerText(token);
  if (std::strlen(token) == 2 && token[1] == ':') {
    changeDrive(token);
    return;
  }
  reportCommandNotFound();
}

}  // namespace zebsh
