#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "platform/dos/host_directory.h"
#include "platform/dos/root_handles.h"

namespace zebsh::platform {
namespace {

constexpr int linksFollowedMost = 40;  // as the kernel's own limit
constexpr int pathFlags = O_PATH | O_CLOEXEC | O_NOFOLLOW;

std::deque<std::string> componentsOf(const std::string& text) {
  std::deque<std::string> parts;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) parts.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The path below root, "." for root itself; nothing when path is not at or below root.
bool relativeTo(const std::string& root, const std::string& path, std::string& relative) {
  if (!isWithin(root, path)) return false;
  const std::size_t start = root == "/" ? 1 : root.size() + 1;
  relative = start < path.size() ? path.substr(start) : ".";
  return true;
}

UniqueFd failWith(int error) {
  errno = error;
  return UniqueFd();
}

bool sameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The kernel's own beneath-only resolution: one call. ENOSYS once means never.
bool kernelResolves = true;

int openat2Beneath(int rootFd, const std::string& relative, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}

// A component at a time, each opened without following links: a link is read and its target
// walked in turn, from the root (an absolute target, which must name a place inside root) or
// from the link's directory. ".." steps back along the walk's own directories and never above
// root, whatever became of them since.
UniqueFd walkBeneath(int rootFd, const std::string& root, const std::string& relative, int flags,
                     mode_t mode) {
  std::vector<UniqueFd> directories;
  directories.emplace_back(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  if (!directories.back().valid()) return UniqueFd();
  std::deque<std::string> pending = componentsOf(relative);
  int links = 0;
  while (true) {
    while (!pending.empty() && (pending.front() == "." || pending.front().empty())) pending.pop_front();
    if (pending.empty()) {
      // The path names a directory of the walk itself (root, or one reached by "..").
      UniqueFd self(openat(directories.back().get(), ".", (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC));
      return self;
    }
    const std::string name = pending.front();
    pending.pop_front();
    if (name == "..") {
      if (directories.size() == 1) return failWith(ENOENT);
      directories.pop_back();
      continue;
    }
    const int directory = directories.back().get();
    const bool last = pending.empty();
    if (last && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))
      return UniqueFd(openat(directory, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    UniqueFd entry(openat(directory, name.c_str(), pathFlags));
    if (!entry.valid()) {
      if (last && errno == ENOENT && (flags & O_CREAT))
        return UniqueFd(openat(directory, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      return UniqueFd();
    }
    struct stat st {};
    if (fstat(entry.get(), &st) != 0) return UniqueFd();
    if (S_ISLNK(st.st_mode)) {
      if (++links > linksFollowedMost) return failWith(ELOOP);
      char target[PATH_MAX];
      const ssize_t length = readlinkat(entry.get(), "", target, sizeof target - 1);
      if (length <= 0) return failWith(ENOENT);
      const std::string text(target, static_cast<std::size_t>(length));
      std::string below = text;
      if (text.front() == '/') {
        if (!relativeTo(root, text, below)) return failWith(ENOENT);  // leads out of the root
        directories.resize(1);
      }
      std::deque<std::string> spliced = componentsOf(below);
      pending.insert(pending.begin(), spliced.begin(), spliced.end());
      continue;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) return failWith(ENOTDIR);
      directories.push_back(std::move(entry));
      continue;
    }
    if ((flags & O_DIRECTORY) && !S_ISDIR(st.st_mode)) return failWith(ENOTDIR);
    if (flags & O_PATH) return entry;
    // The file found is opened as asked through its directory, and must still be the same one.
    UniqueFd opened(openat(directory, name.c_str(), (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) return opened;
    if (!sameFile(opened.get(), entry.get())) return failWith(EAGAIN);
    return opened;
  }
}

UniqueFd openFromRoot(int rootFd, const std::string& root, const std::string& relative, int flags,
                      mode_t mode) {
  if (kernelResolves) {
    UniqueFd fd(openat2Beneath(rootFd, relative, flags, mode));
    if (fd.valid()) return fd;
    if (errno == ENOSYS) {
      kernelResolves = false;
    } else if (errno != EXDEV && errno != ELOOP && errno != EAGAIN) {
      // EXDEV: the kernel met ".." or an absolute link, which the walk judges for itself.
      return fd;
    }
  }
  return walkBeneath(rootFd, root, relative, flags, mode);
}

}  // namespace

UniqueFd openBeneath(const std::string& root, const std::string& path, int flags, mode_t mode) {
  std::string relative;
  if (!relativeTo(root, path, relative)) return failWith(ENOENT);
  const int rootFd = rootDescriptor(root);
  if (rootFd < 0) return UniqueFd();
  return openFromRoot(rootFd, root, relative, flags, mode);
}

UniqueFd openConfined(const DriveRoots& roots, const std::string& path, int flags, mode_t mode) {
  if (roots.serving == roots.own || !isWithin(roots.serving, roots.own))
    return openBeneath(roots.own, path, flags, mode);
  std::string relative;
  if (!relativeTo(roots.own, path, relative)) return failWith(ENOENT);
  UniqueFd rootFd = openBeneath(roots.serving, roots.own, O_PATH | O_DIRECTORY);
  if (!rootFd.valid()) return rootFd;
  return openFromRoot(rootFd.get(), roots.own, relative, flags, mode);
}

UniqueFd openOnDrive(const Drive& drive, const Drive& serving, const std::string& path, int flags,
                     mode_t mode) {
  return openConfined({serving.root, drive.root}, path, flags, mode);
}

int rootDescriptorOf(const Drive& drive, const Drive& serving, const std::string& directory) {
  if (directory != drive.root || serving.root != drive.root) return -1;
  return rootDescriptor(drive.root);
}

UniqueFd openParentOnDrive(const Drive& drive, const Drive& serving, const std::string& path,
                           std::string& leaf) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash + 1 >= path.size()) return failWith(ENOENT);
  leaf = path.substr(slash + 1);
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  return openOnDrive(drive, serving, parent, O_PATH | O_DIRECTORY);
}

void setKernelResolution(bool allowed) { kernelResolves = allowed; }

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace zebsh::platform
