#include "shell/recovery.h"

#include <exception>

#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

int cleanUpDepth = 0;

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
  // A clean-up cannot be left: the command it serves is on its way out, or goes on to its
  // next step, where the next break is taken.
  if (cleaningUp()) return false;
  interruptCommand(interruptedByBreak);
}

CleanUpScope::CleanUpScope() noexcept { ++cleanUpDepth; }
CleanUpScope::~CleanUpScope() { --cleanUpDepth; }

bool cleaningUp() noexcept { return cleanUpDepth > 0 || std::uncaught_exceptions() > 0; }

}  // namespace zebsh
