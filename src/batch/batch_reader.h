// Reading the current level's batch file: the file opened by name when a line is wanted, bytes
// through one shared 128-byte buffer, and lines with their "%" references expanded.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr int batchLineSize = 128;  // 127 characters and the NUL
constexpr uint8_t ctrlZ = 0x1A;

// Opens the current level's file if it is closed; true when a line can be read, false when the
// level has ended instead (its end was read, or its file is missing and no retry was wanted).
bool ensureBatchFileOpen();
// Forgets the buffered bytes: they belong to a file that is being closed.
void emptyBatchReadBuffer();
// The next byte of the current file, or Ctrl-Z at its end.
uint8_t readBatchChar();
// Reads lines into buffer (batchLineSize bytes) until one of the wanted kind (a label line,
// starting with ":", or any other) is found or the file ends; then the last line read is
// returned whatever its kind. While labels are wanted, "|" is an ordinary character.
void readBatchLine(char* buffer, bool wantLabel);

}  // namespace zebsh
