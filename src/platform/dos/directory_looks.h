// A look at a directory that a caller has just taken (an lstat that found a directory, no link),
// handed on to the listing of that directory that follows it in the same service call: resolving
// a name looks at the drive's root and then lists it, and one look serves both. A look is taken
// only by the next listing, of that directory alone, and no later call of the shell sees it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace zebsh::platform {

void offerDirectoryLook(const std::string& directory, const struct stat& seen);
// The look offered for directory, if it was the last one offered and nothing took it since; any
// other look offered before is dropped all the same.
bool takeDirectoryLook(const std::string& directory, struct stat& seen);
// At the start of every service call: a look from an earlier call is not the directory now.
void dropDirectoryLook();

}  // namespace zebsh::platform
