// Canonical host paths below a directory already known to be canonical (a drive's root): only
// the components below it are looked at, one lstat each, and only a path that passes through a
// link is resolved in full. A path outside the directory is resolved in full.
#pragma once

#include <optional>
#include <string>

namespace zebsh::platform {

// As realPath(path) gives it, when base is canonical: nothing when the path does not exist.
std::optional<std::string> realPathBelow(const std::string& base, const std::string& path);
// True when every component of path below base is a directory and none is a link, so that
// path is as canonical as base.
bool canonicalBelow(const std::string& base, const std::string& path);

}  // namespace zebsh::platform
