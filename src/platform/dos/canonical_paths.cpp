#include "platform/dos/canonical_paths.h"

#include <sys/stat.h>

#include "platform/dos/directory_looks.h"
#include "platform/dos/host_directory.h"

namespace zebsh::platform {
namespace {

enum class Walk { plain, link, missing };

// Looks at each component of path below base in turn. plain: none is a link (every one but the
// last is a directory, and the last is one too when directories is set).
// The last component's look is put into last, when asked for.
Walk walkBelow(const std::string& base, const std::string& path, bool directories,
               struct stat* last = nullptr) {
  std::size_t at = base == "/" ? 1 : base.size() + 1;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(at, end - at);
    // Only plain names are walked here; "." and ".." and doubled separators go the long way.
    if (component.empty() || component == "." || component == "..") return Walk::link;
    struct stat st {};
    if (lstat(path.substr(0, end).c_str(), &st) != 0) return Walk::missing;
    if (S_ISLNK(st.st_mode)) return Walk::link;
    if ((end < path.size() || directories) && !S_ISDIR(st.st_mode)) return Walk::missing;
    if (end == path.size()) {
      if (S_ISDIR(st.st_mode)) offerDirectoryLook(path, st);
      if (last != nullptr) *last = st;
    }
    at = end + 1;
  }
  return Walk::plain;
}

}  // namespace

std::optional<std::string> realPathBelow(const std::string& base, const std::string& path) {
  if (path == base) return path;
  if (!isWithin(base, path)) return realPath(path);
  switch (walkBelow(base, path, false)) {
    case Walk::plain:
      return path;
    case Walk::missing:
      return std::nullopt;
    case Walk::link:
      break;
  }
  return realPath(path);
}

std::optional<FoundPath> lookBelow(const std::string& base, const std::string& path) {
  struct stat st {};
  if (path != base && isWithin(base, path)) {
    switch (walkBelow(base, path, false, &st)) {
      case Walk::plain:
        return FoundPath{path, hostInfoOf(st)};  // no link: the lstat is the stat
      case Walk::missing:
        return std::nullopt;
      case Walk::link:
        break;
    }
  }
  auto real = realPathBelow(base, path);
  if (!real) return std::nullopt;
  auto info = hostInfo(*real);
  if (!info) return std::nullopt;
  return FoundPath{std::move(*real), *info};
}

bool canonicalBelow(const std::string& base, const std::string& path) {
  return path == base || (isWithin(base, path) && walkBelow(base, path, true) == Walk::plain);
}

}  // namespace zebsh::platform
