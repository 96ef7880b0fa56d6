#include "platform/dos/root_handles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/dos/directory_looks.h"

namespace zebsh::platform {
namespace {

struct KeptRoot {
  std::string root;
  UniqueFd fd;
  dev_t device = 0;
  ino_t inode = 0;
  bool lookedAt = false;  // a look since the last use has found the same directory there
};

// Each drive has one root, an assignment another; past this many the oldest goes.
constexpr std::size_t keptRootsMost = 32;

std::vector<KeptRoot>& keptRoots() {
  static std::vector<KeptRoot> kept;
  return kept;
}

std::vector<KeptRoot>::iterator findKept(const std::string& root) {
  return std::find_if(keptRoots().begin(), keptRoots().end(),
                      [&](const KeptRoot& item) { return item.root == root; });
}

bool holds(const KeptRoot& kept, const struct stat& seen) {
  return S_ISDIR(seen.st_mode) && kept.device == seen.st_dev && kept.inode == seen.st_ino;
}

}  // namespace

int rootDescriptor(const std::string& root) {
  auto kept = findKept(root);
  if (kept != keptRoots().end() && std::exchange(kept->lookedAt, false)) return kept->fd.get();
  struct stat seen {};
  if (lstat(root.c_str(), &seen) != 0) return -1;
  if (kept != keptRoots().end()) {
    if (holds(*kept, seen)) return kept->fd.get();
    keptRoots().erase(kept);
  }
  if (!S_ISDIR(seen.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  // The identity kept is the opened directory's own: the entry may have changed since the look.
  UniqueFd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  struct stat opened {};
  if (!fd.valid() || fstat(fd.get(), &opened) != 0) return -1;
  if (keptRoots().size() >= keptRootsMost) keptRoots().erase(keptRoots().begin());
  keptRoots().push_back({root, std::move(fd), opened.st_dev, opened.st_ino, false});
  return keptRoots().back().fd.get();
}

bool lookAtRoot(const std::string& root) {
  struct stat seen {};
  if (lstat(root.c_str(), &seen) != 0) return false;
  const auto kept = findKept(root);
  if (kept != keptRoots().end()) {
    if (holds(*kept, seen)) {
      kept->lookedAt = true;
    } else {
      keptRoots().erase(kept);
    }
  }
  if (!S_ISDIR(seen.st_mode)) return false;
  offerDirectoryLook(root, seen);
  return true;
}

}  // namespace zebsh::platform
