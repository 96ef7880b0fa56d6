// COPY's transfer buffer: the memory between the top of the shell's stack and the end of its
// 64 KiB data segment, borrowed from the host for the command's run.
#pragma once

#include "commands/copy_state.h"

namespace zebsh {

// The largest buffer: a multiple of 512 that a 16-bit count still holds.
constexpr uint16_t transferSizeMax = 0xFE00;

// Enlarges the shell's memory block and points state at the buffer; 0, or -1 after
// "For lidt lager" when the host refuses or nothing is gained.
int setUpTransferBuffer(CopyState& state);
// Gives the memory back (sets the block to its normal size); nothing when none is borrowed.
void releaseTransferBuffer(CopyState& state);

}  // namespace zebsh
