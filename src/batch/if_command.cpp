// IF [NOT] EXIST name | ERRORLEVEL n | string1==string2, then a command.
#include <cstring>

#include "batch/command_runner.h"
#include "commands/commands.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/file_access.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t existAttributes = attrReadOnly | attrSystem;  // and ordinary files

// The keywords need no separator after them: "existx.txt" is the EXIST form.
bool startsWithWord(const char* text, const char* lowerWord) {
  for (; *lowerWord != '\0'; ++text, ++lowerWord) {
    if (toLowerAscii(*text) != *lowerWord) return false;
  }
  return true;
}

bool isControlOrBlank(char c) { return static_cast<uint8_t>(c) <= 0x20; }

// EXIST: the name is a run of path characters and wildcards; the one character after it is
// consumed. command receives the text after that, blanks skipped.
bool fileExists(char* text, char*& command) {
  char* p = skipBlanks(text);
  char* start = p;
  while (isPathChar(*p) || *p == '*' || *p == '?') ++p;
  const std::size_t length = static_cast<std::size_t>(p - start);
  command = skipBlanks(*p != '\0' ? p + 1 : p);
  if (length > static_cast<std::size_t>(pathTokenMax)) raiseRecovery(NameTooLong);
  char name[pathTokenMax + 1];
  std::memcpy(name, start, length);
  name[length] = '\0';
  SearchRecord record;
  return findFirst(name, existAttributes, record) == 0;
}

}  // namespace

void ifCommand(char* argument, char*) {
  char* p = skipBlanks(argument);
  bool negate = false;
  if (startsWithWord(p, "not")) {
    negate = true;
    p = skipBlanks(p + 3);
  }
  bool holds = false;
  char* command = nullptr;
  if (startsWithWord(p, "exist")) {
    holds = fileExists(p + 5, command);
  } else if (startsWithWord(p, "errorlevel")) {
    p = skipBlanks(p + 10);
    if (!isDecimalDigit(*p)) {
      reportSyntaxError();
      return;
    }
    const char* digits = p;
    const uint16_t level = readDigitRun(digits);
    holds = level <= (shell.lastReturnCode & 0x00FF);
    command = skipBlanks(p + (digits - p));
  } else {
    char* first = p;
    while (*p != '=' && !isControlOrBlank(*p)) ++p;
    const std::size_t firstLength = static_cast<std::size_t>(p - first);
    p = skipBlanks(p);
    if (p[0] != '=' || p[1] != '=') {
      reportSyntaxError();
      return;
    }
    char* second = skipBlanks(p + 2);
    p = second;
    while (!isControlOrBlank(*p)) ++p;
    const std::size_t secondLength = static_cast<std::size_t>(p - second);
    if (*p == '\0') {
      reportSyntaxError();
      return;
    }
    command = skipBlanks(p + 1);
    holds = firstLength == secondLength && std::memcmp(first, second, firstLength) == 0;
  }
  if (holds != negate && *command != '\0') dispatchCommand(command);
}

}  // namespace zebsh
