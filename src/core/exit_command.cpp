// EXIT: inside a batch file it ends that file's level; at the console (or in the start-up text)
// the shell hands its BREAK setting to the host, gives the console token back, undoes its
// redirections and ends with exit code 0.
#include "batch/batch_levels.h"
#include "commands/commands.h"
#include "core/console_lock.h"
#include "core/end_shell.h"
#include "core/redirection.h"
#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh {

void exitCommand(char*, char*) {
  if (shell.batchDepth > 0) {
    // The enclosing level, or the rest of the console line that started the job, follows.
    endBatchLevel();
    return;
  }
  endShell();
}

void endShell() {
  host::dos().setBreakChecking(shell.breakSetting != 0 ? 1 : 0);
  releaseConsoleLock();
  endRedirections();
  host::dos().terminate(0);
}

}  // namespace zebsh
