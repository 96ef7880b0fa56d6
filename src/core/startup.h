// Start-up: the program's first steps, then the shell's main routine, which never returns; the
// shell ends through the host's terminate call.
#pragma once

namespace zebsh {

// Program start: installs the break entry, sets up work memory and calls shellMain.
[[noreturn]] void programStart(const char* commandTail);
[[noreturn]] void shellMain(const char* commandTail);

}  // namespace zebsh
