// The recovery point at the head of every turn. A non-local exit is a C++ exception carrying
// the recovery code; runTurn catches it and carries out the code's action. Objects on the way
// are unwound, so nothing a command held is leaked.
#pragma once

#include <cstdint>

namespace zebsh {

enum RecoveryCode : uint16_t {
  Abort = 1,
  MemoryExhausted = 3,  // 2 is handled alike
  NameTooLong = 4,
};

// Termination types in the high byte of lastReturnCode.
constexpr uint16_t interruptedByBreak = 0x100;
constexpr uint16_t endedByCriticalError = 0x200;

struct RecoveryExit {
  uint16_t code;
};

// Never returns; a request to raise 0 raises 1.
[[noreturn]] void raiseRecovery(uint16_t code);

// Sets lastReturnCode and leaves with Abort (Ctrl-Break, Ctrl-C in PAUSE).
[[noreturn]] void interruptCommand(uint16_t code);

// The break entry the host calls when it notices Ctrl-Break or Ctrl-C. For another process it
// asks the host to end that process (true); for the shell it interrupts the running command,
// or holds the break until the first turn when no recovery point exists yet.
bool onBreak();

}  // namespace zebsh
