// The command cycle: one turn runs one single command. The recovery point is the try block at
// the head of a turn; a RecoveryExit from anywhere below ends the turn, and the next turn
// begins by carrying out the code's action.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr uint16_t commandLineSize = 128;

// One turn. pendingCode is the code the previous turn was left with (0 after a normal end);
// returns the code this turn is left with.
uint16_t runTurn(uint16_t pendingCode);
// The turns for ever: only EXIT ends the process.
[[noreturn]] void runCommandCycle();

// The action of a recovery code (0 does nothing).
void recover(uint16_t code);
// The start-of-turn step: the owed line end, the current drive, the aftermath of an interrupted
// command, and the shell's own standard input and output back.
void resetTurn();

}  // namespace zebsh
