// The process may be started with standard input, output or error closed. The next file it
// opened would then take that number, and the console would read from it or write into it (a
// disk image, a pipe file). Called before anything else is opened.
#pragma once

namespace zebsh::platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null.
void openClosedStandardDescriptors();

}  // namespace zebsh::platform
