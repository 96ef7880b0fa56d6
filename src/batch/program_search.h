// The search for the file a command name stands for: in the name's own directory, or in the
// current directory and then along PATH, trying the extensions cmd, com, exe and bat in turn.
// BATCH and CALL take the result only when it is a batch file, as the shell runs no programs.
#pragma once

#include <cstdint>

#include "fs/file_access.h"

namespace zebsh {

constexpr int programNameSize = 88;
// The index of the extension found, in the order tried.
enum ProgramKind : int { commandProgram = 0, comProgram = 1, exeProgram = 2, batchProgram = 3 };

// name (programNameSize bytes, a file-name token that may carry ";password") is rewritten to
// the name found, in upper case, and kind to its extension's index: 0. -2 when nothing was
// found (also for a name or a PATH directory too long for the buffer); another negative
// ErrorCode when a search step failed otherwise.
ErrorCode findProgram(char* name, int& kind);

}  // namespace zebsh
