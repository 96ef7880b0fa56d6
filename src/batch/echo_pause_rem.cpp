// ECHO, PAUSE and REM: the commands that work alike at the console and in batch files.
#include <cstring>

#include "batch/batch_levels.h"
#include "commands/commands.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "host/host.h"
#include "shell/handle_entry_override.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr char pauseMessage[] = "Tryk p} en tast n}r du er klar . . .";
constexpr uint8_t ctrlC = 0x03;

// "on" or "off" in any case, compared with the whole rest of the line.
bool equalsIgnoringCase(const char* text, const char* lowerWord) {
  while (*text != '\0' && toLowerAscii(*text) == *lowerWord) {
    ++text;
    ++lowerWord;
  }
  return *text == '\0' && *lowerWord == '\0';
}

}  // namespace

void echoCommand(char* argument, char* rest) {
  // One blank or tab after the word separates; any further blanks belong to the text.
  const char* text = isBlankChar(*rest) ? rest + 1 : rest;
  const char* state = argument;
  if (*state == '=') state = skipBlanks(state + 1);
  if (equalsIgnoringCase(state, "off")) {
    shell.echoOn = false;
    return;
  }
  if (equalsIgnoringCase(state, "on")) {
    shell.echoOn = true;
    return;
  }
  if (*state == '\0' && (*text == '\0' || shell.batchDepth == 0)) {
    printFormatted("ECHO er %s\r\n", shell.echoOn ? "on" : "off");
    return;
  }
  printLine(text);
}

void pauseCommand(char*, char*) {
  // The batch file is reopened by name at its next line, so the disk may change meanwhile.
  closeBatchFile();
  if (isConsole(1) == 0) return;
  printFormatted(pauseMessage);
  uint8_t key;
  {
    // The key comes from the console even when standard input is redirected.
    const HandleEntryOverride console(0, consoleEntry);
    key = host::dos().readKeyNoBreak();
  }
  printFormatted("\r%*s\r", static_cast<int>(std::strlen(pauseMessage)), "");
  if (key == ctrlC) interruptCommand(interruptedByBreak);
}

void remCommand(char*, char*) {}

}  // namespace zebsh
