// The signals a console on a terminal answers. SIGINT (Ctrl-C) becomes a break the shell takes
// at its next service call. SIGTSTP (Ctrl-Z, as in every Linux shell) gives the terminal back in
// the mode it had before zebsh changed it, stops the process, and on `fg` puts back the mode
// zebsh had, noting the continue so that the line editor redraws its line. SIGWINCH (a new size
// of the terminal) is noted too: the line editor lays its line out afresh.
#pragma once

#include <csignal>

namespace zebsh::platform {

// Set by SIGINT; a read waiting for a key returns, so that the break is seen.
extern volatile std::sig_atomic_t breakRequested;

void catchInterrupts();
bool takeSignalledBreak();

// Job control for a terminal on standard input: its mode now is the one a stop gives back.
void catchStops();
// True once after the process was continued from a stop.
bool takeContinued();
// True once after the terminal's size changed.
bool takeResized();

}  // namespace zebsh::platform
