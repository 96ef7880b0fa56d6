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

// Clean-up: what a destructor does as its owner goes, and whatever runs while an exit unwinds.
// Nothing may leave it by an exit of its own (during unwinding that ends the whole program, and
// on the normal path it would leave the clean-up half done), so while it runs no device dialogue
// is held (the error is settled as an abandoned transfer and counted), no ZEB block is written,
// and a break is passed over. The language knows when an exit unwinds; a destructor that calls
// the host on the normal path opens a scope of its own.
class CleanUpScope {
 public:
  CleanUpScope() noexcept;
  ~CleanUpScope();
  CleanUpScope(const CleanUpScope&) = delete;
  CleanUpScope& operator=(const CleanUpScope&) = delete;
};
bool cleaningUp() noexcept;

}  // namespace zebsh
