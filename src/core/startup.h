// Start-up: the program's first steps, then the shell's main routine, which never returns; the
// shell ends through the host's terminate call.
#pragma once

namespace zebsh {

// A fresh state for a new shell: every field at its start value, and every subsystem's own
// state (work memory, file-access layer, stored command defaults) reset with it.
void resetShellState();

// Program start: installs the break entry, sets up work memory and calls shellMain.
[[noreturn]] void programStart(const char* commandTail);
// The program's own first steps: its process, the break entry, its memory block shrunk to what
// it needs, and the host's process descriptor.
void takeProcessSettings();
[[noreturn]] void shellMain(const char* commandTail);

// Reads the host's settings into the shell state, takes the tail's switches and leaves the
// start-up text in inputBuffer: the tail's command, then "!exit" after /C, else "!echo on"
// and the banner. Ends the process (255) on a host release below 6.0.
void initialiseShell(const char* commandTail);

}  // namespace zebsh
