// Placeholder until batch files and FOR are built: their commands answer as an unknown command.
// No batch level or FOR state can exist yet, so the cycle's calls below have nothing to act on.
#include "batch/batch_levels.h"
#include "commands/commands.h"
#include "console/messages.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

void notBuiltYet() {
  printFormatted(commandNotFound);
  shell.newlineOwed = true;
}

}  // namespace

void batchCommand(char*, char*) { notBuiltYet(); }
void forCommand(char*, char*) { notBuiltYet(); }
void gotoCommand(char*, char*) { notBuiltYet(); }
void ifCommand(char*, char*) { notBuiltYet(); }
void shiftCommand(char*, char*) { notBuiltYet(); }

int nextBatchCommand(char* buffer) {
  *buffer = '\0';
  return 1;
}
void nextForCommand(char* buffer) { *buffer = '\0'; }
void endAllBatchLevels() {}
void closeBatchFile() {}
void endFor() {}

}  // namespace zebsh
