// The end of the shell as EXIT at the console ends it: the BREAK setting goes back to the host,
// the console token is given back, redirections are undone, and the process ends with 0.
#pragma once

namespace zebsh {

void endShell();  // does not return

}  // namespace zebsh
