// FOR %x IN (set) DO command: the command stores its items and command text in the Arena, and
// the cycle then takes the produced commands one by one, before any batch line or console line.
#include <cstring>

#include "batch/arena_records.h"
#include "batch/batch_levels.h"
#include "batch/batch_records.h"
#include "commands/commands.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/file_access.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr int commandMax = 127;
// An item as written (at most a command line), or a directory part and a file name.
constexpr int valueSize = 256;
constexpr uint16_t itemFileAttributes = attrReadOnly;  // and ordinary files

bool isItemChar(char c) { return c != ')' && (isPathChar(c) || c == '*' || c == '?'); }

// The two letters of a keyword in any case; no separator is needed after them.
bool takeKeyword(const char*& p, const char* lowerWord) {
  p = skipBlanks(p);
  if (toLowerAscii(p[0]) != lowerWord[0] || toLowerAscii(p[1]) != lowerWord[1]) return false;
  p += 2;
  return true;
}

// Everything after "FOR": the variable, the items and the command; false on a form error. The
// items are allocated after the state as they are read.
bool parseFor(const char* p, ForState& state) {
  p = skipBlanks(p);
  if (*p != '%' || static_cast<uint8_t>(p[1]) < 0x20) return false;
  state.variable = p[1];
  p += 2;
  if (!takeKeyword(p, "in")) return false;
  p = skipBlanks(p);
  if (*p != '(') return false;
  ++p;
  char* items = nullptr;
  for (;;) {
    while (isListSeparator(*p)) ++p;
    if (*p == '\0' || *p == ')') break;
    // A character that can neither be in an item nor end the set makes the set unreadable.
    if (!isItemChar(*p)) return false;
    const char* start = p;
    while (isItemChar(*p)) ++p;
    char* item = allocateString(start, static_cast<std::size_t>(p - start));
    if (items == nullptr) items = item;
  }
  char* end = allocateString("", 0);
  state.currentItem = items != nullptr ? items : end;
  p = skipBlanks(p);
  if (*p != ')') return false;
  ++p;
  if (!takeKeyword(p, "do")) return false;
  p = skipBlanks(p);
  state.commandText = allocateString(p, std::strlen(p));
  return true;
}

char* nextItem(const char* item) { return const_cast<char*>(item) + std::strlen(item) + 1; }

// The value for the current item into value (valueSize bytes): the item as
// written, or for a wildcard item the next matching file, with the item's directory part; false
// when the item has no more files to give.
bool takeValue(ForState& state, char* value) {
  const char* item = state.currentItem;
  if (!hasWildcard(item)) {
    state.searching = 0;
    state.currentItem = nextItem(item);
    std::strcpy(value, item);
    return true;
  }
  // A pattern longer than any file name matches no file.
  const bool tooLong = std::strlen(item) > static_cast<std::size_t>(pathTokenMax);
  const ErrorCode found = tooLong                ? -2
                          : state.searching != 0 ? findNext(state.findRecord)
                                                 : findFirst(item, itemFileAttributes, state.findRecord);
  if (found != 0) {
    state.searching = 0;
    state.currentItem = nextItem(item);
    return false;
  }
  state.searching = 1;
  directoryPart(item, value);
  std::strcat(value, state.findRecord.name());
  toUpperText(value);
  return true;
}

}  // namespace

void forCommand(char* argument, char*) {
  ArenaMark mark = 0;
  auto* state = allocateRecord<ForState>(mark);
  ArenaRollback rollback(mark);
  if (shell.activeFor != nullptr || !parseFor(argument, *state)) {
    reportSyntaxError();
    return;
  }
  rollback.keep();
  state->mark = mark;
  state->heldRedirections = holdRedirections(redirectionHeldByFor);
  shell.activeFor = state;
}

void endFor() {
  if (shell.activeFor == nullptr) return;
  dropHeldRedirections(redirectionHeldByFor, shell.activeFor->heldRedirections);
  arenaRelease(shell.activeFor->mark);
  shell.activeFor = nullptr;
}

void nextForCommand(char* buffer) {
  ForState& state = *shell.activeFor;
  char value[valueSize];
  for (;;) {
    if (*state.currentItem == '\0') {
      buffer[0] = '\0';
      shell.newlineOwed = true;
      endFor();
      return;
    }
    if (takeValue(state, value)) break;
  }
  // The variable is compared exactly: %A is not %a. The command is cut at 127 characters.
  int length = 0;
  for (const char* p = state.commandText; *p != '\0' && length < commandMax; ++p) {
    if (p[0] == '%' && p[1] == state.variable) {
      for (const char* v = value; *v != '\0' && length < commandMax; ++v) buffer[length++] = *v;
      ++p;
    } else {
      buffer[length++] = *p;
    }
  }
  buffer[length] = '\0';
}

}  // namespace zebsh
