// The prompt and PROMPT. The display always uses the built-in templates; PROMPT only stores
// its template in the environment.
#include "core/prompt.h"

#include <cstring>

#include "commands/commands.h"
#include "commands/date_time.h"
#include "console/parsing.h"
#include "core/set_path.h"
#include "fs/file_access.h"
#include "shell/arena.h"
#include "shell/environment.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr char defaultTemplate[] = "(ZEB) $u$p$g";
constexpr char fallbackTemplate[] = "$n$g";
constexpr char escapeCharacter = 0x1B;

char driveLetter() { return static_cast<char>('A' + shell.currentDrive); }

void printDriveAndDirectory() {
  char directory[64] = {};
  shell.commandRunning = true;
  if (currentDirectory(0, directory) < 0) directory[0] = '\0';  // drive 0: the current one
  shell.commandRunning = false;
  directory[sizeof directory - 1] = '\0';
  const char* rest = directory;
  if (*rest == shell.pathSeparator) ++rest;
  printFormatted("%c:%s%s", driveLetter(), shell.pathSeparatorText, rest);
}

void printPromptCode(char code) {
  switch (code) {
    case '$':
      printChar('$');
      break;
    case '_':
      printNewline();
      break;
    case 'b':
      printChar('|');
      break;
    case 'd':
      printCurrentDate();
      break;
    case 'e':
      printChar(escapeCharacter);
      break;
    case 'g':
      printChar('>');
      break;
    case 'h':
      printString("\b \b");
      break;
    case 'l':
      printChar('<');
      break;
    case 'n':
      printChar(driveLetter());
      break;
    case 'p':
      printDriveAndDirectory();
      break;
    case 't':
      printCurrentTime();
      break;
    case 'u':
      printFormatted("%d", shell.currentUser);
      break;
    case 'v': {
      char none[1] = {};
      verCommand(none, none);
      break;
    }
    default:
      break;  // an unknown code prints nothing
  }
}

}  // namespace

void showPrompt() {
  if (!shell.echoOn) return;
  // A display left by a non-local exit (a disk error while the directory was looked up)
  // leaves promptBusy set: the next display then needs no disk.
  const char* chosen = shell.promptBusy ? fallbackTemplate : defaultTemplate;
  shell.promptBusy = true;
  printPromptTemplate(chosen);
  shell.promptBusy = false;
}

void printPromptTemplate(const char* templateText) {
  // The template is walked in a copy on the stack, so it costs work memory like any display.
  const auto size = static_cast<uint16_t>(std::strlen(templateText) + 1);
  StackBuffer copy(size);
  std::memcpy(copy.data(), templateText, size);
  for (const char* p = copy.data(); *p != '\0'; ++p) {
    if (*p != '$') {
      printChar(*p);
      continue;
    }
    if (p[1] == '\0') break;
    printPromptCode(toLowerAscii(*++p));
  }
}

void promptCommand(char* argument, char*) {
  // The template keeps its case and any trailing blanks.
  setThroughSetCommand("PROMPT=", *argument == '\0' ? fallbackTemplate : argument);
}

}  // namespace zebsh
