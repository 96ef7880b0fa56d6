// Canonical host paths below a directory already known to be canonical (a drive's root): only
// the components below it are looked at, one lstat each, and only a path that passes through a
// link is resolved in full. A path outside the directory is resolved in full. A walk that ends at
// a directory offers its look to that directory's listing (directory_looks.h).
#pragma once

#include <optional>
#include <string>

#include "platform/dos/host_directory.h"

namespace zebsh::platform {

// As realPath(path) gives it, when base is canonical: nothing when the path does not exist.
std::optional<std::string> realPathBelow(const std::string& base, const std::string& path);
// The same with what the host says of the file there (links followed): the walk's own look
// at the last component serves when the path passes through no link.
struct FoundPath {
  std::string path;
  HostInfo info;
};
std::optional<FoundPath> lookBelow(const std::string& base, const std::string& path);
// True when every component of path below base is a directory and none is a link, so that
// path is as canonical as base.
bool canonicalBelow(const std::string& base, const std::string& path);

}  // namespace zebsh::platform
