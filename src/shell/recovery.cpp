#include "shell/recovery.h"

#include <exception>

#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// True once the first turn has recorded its recovery point; a break before that is held.
bool recoveryPointReady() { return shell.recoveryPointRecorded; }

}  // namespace

void raiseRecovery(uint16_t code) { throw RecoveryExit{code == 0 ? uint16_t{Abort} : code}; }

void interruptCommand(uint16_t code) {
  shell.lastReturnCode = code;
  raiseRecovery(Abort);
}

bool onBreak() {
  if (host::dos().currentProcess() != shell.programSegment) return true;
  if (!recoveryPointReady()) {
    // Nothing can be abandoned yet: start-up goes on, and the first turn takes the break.
    shell.breakHeld = true;
    return false;
  }
  // A command already on its way out (its clean-up closing files while the exit unwinds) is
  // being abandoned anyway; leaving from inside that clean-up would end the whole program.
  if (std::uncaught_exceptions() > 0) return false;
  interruptCommand(interruptedByBreak);
}

}  // namespace zebsh
