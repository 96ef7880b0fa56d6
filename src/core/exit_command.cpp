// EXIT: at the console (or in the start-up text) the shell hands its BREAK setting to the host,
// gives the console token back, undoes its redirections and ends with exit code 0.
#include "commands/commands.h"
#include "core/console_lock.h"
#include "core/redirection.h"
#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh {

void exitCommand(char*, char*) {
  host::dos().setBreakChecking(shell.breakSetting != 0 ? 1 : 0);
  releaseConsoleLock();
  endRedirections();
  host::dos().terminate(0);
}

}  // namespace zebsh
