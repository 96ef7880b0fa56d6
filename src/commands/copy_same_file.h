// Whether a source and a destination are one file, under any spelling of its name: another
// case, a relative or absolute path, a password suffix, a drive that stands for another.
#pragma once

#include "commands/copy_state.h"

namespace zebsh {

// True when a and b name the same file. With report it prints "Fil kan ikke kopieres til sig
// selv" (while concatenating "Content of destination lost before copy"). When the answer is
// yes an open source is closed, so that nothing is ever written over it.
bool isSameFile(const char* a, const char* b, bool report, CopyState& state);

}  // namespace zebsh
