// The process may be started with standard input, output or error closed. The next file it
// opened would then take that number, and the console would read from it or write into it (a
// disk image, a pipe file). Called before anything else is opened.
#pragma once

#include <string_view>

namespace zebsh::platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null.
void openClosedStandardDescriptors();

// Writes the text to the descriptor, as much of it as the descriptor takes: the program's own
// messages around the shell's run, with no stream library set up for them at every start.
void writeText(int fd, std::string_view text);

}  // namespace zebsh::platform
