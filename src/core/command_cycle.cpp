#include "core/command_cycle.h"

#include "batch/batch_levels.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "core/command_input.h"
#include "core/dispatch.h"
#include "core/redirection.h"
#include "fs/file_access.h"
#include "host/host.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// The first two handles above the five standard ones: whatever a command had open there.
constexpr FileHandle firstCommandHandle = 5;
constexpr FileHandle secondCommandHandle = 6;

void runOneCommand() {
  char commandLine[commandLineSize];
  int echo = readCommand(commandLine);
  // Label lines, typed or produced by splitting, are read over without being echoed.
  while (commandLine[0] == ':') echo = readCommand(commandLine);
  if (echo != 0) {
    printLine(commandLine);
  }
  shell.newlineOwed = false;
  char* command = skipBlanks(commandLine);
  if (*command == '\0' || *command == ':') return;
  if (applyRedirection(command) != 0) return;
  dispatchCommand(command);
}

// After Ctrl-Break inside a batch file the user decides whether the batch job goes on.
void askToStopBatchJob() {
  shell.consoleOverride = true;
  printFormatted("Stop batch job (j/n) ? ");
  const bool stop = askYesNo(false, 1) != 0;
  shell.consoleOverride = false;
  if (stop) endAllBatchLevels();
}

}  // namespace

void recover(uint16_t code) {
  if (code == 0) return;
  noteCommandAbandoned();
  switch (code) {
    case Abort:
      // Errors of these closes mean only that nothing was open there.
      fileClose(firstCommandHandle);
      fileClose(secondCommandHandle);
      break;
    case 2:
    case MemoryExhausted:
      endAllBatchLevels();
      printFormatted("\r\nFor mange batch-niveauer");
      printNewline();
      break;
    case NameTooLong:
      printFormatted("Filnavn for langt");
      printNewline();
      break;
    default:
      printFormatted("\r\nLONGJMP Error %d\r\n", code);
      break;
  }
  shell.newlineOwed = false;
}

void resetTurn() {
  if (shell.newlineOwed) printNewline();
  shell.currentDrive = host::dos().currentDisk();
  if (shell.lastReturnCode == interruptedByBreak || shell.lastReturnCode == endedByCriticalError) {
    if (shell.batchDepth > 0) {
      askToStopBatchJob();
    } else if (shell.activeFor != nullptr) {
      endFor();
    }
  }
  shell.lastReturnCode &= 0x00FF;
  // A ZEB batch file left open by an abandoned GOTO is closed before the layer forgets it, so
  // the level reopens it by name.
  releaseZebBatchFile();
  // A ZEB file an abandoned command left open is forgotten next: output redirected to a ZEB
  // file is written into it as the redirection ends.
  abandonZebFiles();
  restoreRedirection();
}

uint16_t runTurn(uint16_t pendingCode) {
  try {
    shell.recoveryPointRecorded = true;
    recover(pendingCode);
    if (shell.breakHeld) {
      // A break during start-up interrupts the first turn, before any command is taken.
      shell.breakHeld = false;
      interruptCommand(interruptedByBreak);
    }
    resetTurn();
    runOneCommand();
    return 0;
  } catch (const RecoveryExit& exit) {
    return exit.code;
  }
}

void runCommandCycle() {
  uint16_t code = 0;
  for (;;) code = runTurn(code);
}

}  // namespace zebsh
