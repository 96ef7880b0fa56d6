#include "core/command_input.h"

#include "batch/batch_levels.h"
#include "console/parsing.h"
#include "core/command_cycle.h"
#include "core/end_shell.h"
#include "core/file_name_completion.h"
#include "core/prompt.h"
#include "host/host.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint8_t consoleLineCapacity = 0x7F;  // 126 characters and the carriage return
constexpr int inputTextOffset = 2;

bool textPending() { return shell.pendingText != nullptr && *shell.pendingText != '\0'; }

// One console line into inputBuffer; pendingText then points at its text.
void readConsoleLine() {
  // A read cut short by Ctrl-Break leaves nothing pending.
  shell.pendingText = nullptr;
  uint8_t* buffer = shell.inputBuffer;
  buffer[0] = consoleLineCapacity;
  // The carriage return after the previous line offers it to the line editor as a template.
  // The start-up text has no line length, so the first read offers an empty template.
  if (!shell.inputBufferHoldsLine || buffer[1] >= consoleLineCapacity) buffer[1] = 0;
  buffer[inputTextOffset + buffer[1]] = '\r';
  {
    // Only a command line gets names completed and a place in the line editor's history.
    const LentFileNameCompletion completion;
    host::dos().bufferedInput(buffer);
  }
  // The empty line the host answers once the console's input has ended: no command can come.
  if (buffer[1] == 0 && host::dos().consoleInputEnded()) endShell();
  shell.inputBufferHoldsLine = true;
  if (buffer[1] >= consoleLineCapacity) buffer[1] = consoleLineCapacity - 1;
  buffer[inputTextOffset + buffer[1]] = '\0';
  shell.pendingText = reinterpret_cast<char*>(buffer + inputTextOffset);
  printNewline();
}

}  // namespace

char* splitCommand(char* text, char* commandLine) {
  bool insideQuotes = false;
  int length = 0;
  char* p = text;
  while (*p != '\0') {
    const char c = *p;
    if (c == '"') {
      insideQuotes = !insideQuotes;
    } else if (!insideQuotes) {
      if (c == '!') {
        ++p;
        break;
      }
      if (c == '/' && p[1] == '/') {
        p += 2;
        break;
      }
      if (c == '|') {
        shell.pipePending = true;
        ++p;
        break;
      }
    }
    if (length < commandLineSize - 1) commandLine[length++] = c;
    ++p;
  }
  commandLine[length] = '\0';
  return skipBlanks(p);
}

int readCommand(char* commandLine) {
  commandLine[0] = '\0';
  if (shell.activeFor != nullptr) {
    nextForCommand(commandLine);
    showPrompt();
    return shell.echoOn ? 1 : 0;
  }
  if (shell.batchDepth > 0) {
    const BatchLine line = nextBatchCommand(commandLine);
    if (line.showPrompt) showPrompt();
    return line.echo ? 1 : 0;
  }
  showPrompt();
  bool typed = false;
  if (!textPending()) {
    readConsoleLine();
    typed = true;
  }
  shell.pendingText = splitCommand(shell.pendingText, commandLine);
  return !typed && shell.echoOn ? 1 : 0;
}

}  // namespace zebsh
