// Copying a file or device to standard output with paging, for TYPE and MORE.
#pragma once

#include "fs/file_access.h"

namespace zebsh {

// Copies until the end or a Ctrl-Z byte; every line feed becomes a paged line end, and the
// output always ends with a line end. A read error ends the copy without a message.
void copyToConsole(FileHandle handle, bool pause);

}  // namespace zebsh
