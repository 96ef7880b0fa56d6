// Descriptors of drive roots kept between calls: a path beneath a root is then reached with one
// call, not three (open the root, resolve beneath it, close it). A kept descriptor is used only
// while the directory at the root's path is still the one it holds, as a fresh open would find.
#pragma once

#include <string>

namespace zebsh::platform {

// The descriptor (O_PATH) of the directory at root (canonical) now: the kept one when the entry
// there, not followed should it be a link, is still that directory, else a fresh one. -1 with
// errno when root is no directory now. The descriptor stays the table's.
int rootDescriptor(const std::string& root);

// Whether root is a directory itself now, not a link to one. The look serves the next
// rootDescriptor of that root as its check: a resolution looks at the root before it opens a
// path beneath it, so the open needs no second look. It serves the listing of the root that
// follows too (directory_looks.h).
bool lookAtRoot(const std::string& root);

}  // namespace zebsh::platform
