#include "platform/base/process_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace zebsh::platform {
namespace {

// The directories an exit signal removes. A slot is filled before its path is published and
// emptied before the directory goes, so the handler never reads a half-written path.
constexpr int slotCount = 4;
constexpr std::size_t pathBytes = 4096;
std::array<std::array<char, pathBytes>, slotCount> slotPaths;
std::array<volatile sig_atomic_t, slotCount> slotUsed{};

int takeSlot(const std::string& path) {
  if (path.size() >= pathBytes) return -1;
  for (int i = 0; i < slotCount; ++i) {
    if (slotUsed[i] != 0) continue;
    std::memcpy(slotPaths[i].data(), path.c_str(), path.size() + 1);
    slotUsed[i] = 1;
    return i;
  }
  return -1;
}

// "<process number>.<n>": the only names of the parent that a clearing looks at, so files of
// any other kind beside them (the queues of a shared host directory) are left alone.
bool processDirectoryName(const char* name) {
  const char* at = name;
  while (*at >= '0' && *at <= '9') ++at;
  if (at == name || *at != '.') return false;
  const char* number = ++at;
  while (*at >= '0' && *at <= '9') ++at;
  return at != number && *at == '\0';
}

// Removes name beneath the directory parent and everything in it, links as links. Only
// async-signal-safe calls, for the exit signals; depth stops a tree that something keeps
// deepening. Entries go while the directory is read, so it is read again until a pass finds
// nothing to remove.
void removeTreeAt(int parent, const char* name, int depth) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(dirent64) char buffer[4096];
    for (bool removed = true; removed;) {
      removed = false;
      if (lseek(fd, 0, SEEK_SET) != 0) break;
      ssize_t got = 0;
      while ((got = getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
          const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
          at += entry->d_reclen;
          const char* entryName = entry->d_name;
          if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
          if (unlinkat(fd, entryName, 0) == 0) {
            removed = true;
          } else if (errno == EISDIR && depth < 16) {
            removeTreeAt(fd, entryName, depth + 1);
            removed = true;
          }
        }
      }
    }
    close(fd);
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

bool ownDirectory(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

void onExitSignal(int signal) {
  for (int i = 0; i < slotCount; ++i) {
    if (slotUsed[i] != 0) removeTreeAt(AT_FDCWD, slotPaths[i].data(), 0);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace

ProcessDirectory::ProcessDirectory(ProcessDirectory&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::move(other.lock_)), slot_(std::exchange(other.slot_, -1)) {
  other.path_.clear();
}

ProcessDirectory& ProcessDirectory::operator=(ProcessDirectory&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
    lock_ = std::move(other.lock_);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

ProcessDirectory ProcessDirectory::make(const std::string& parent) {
  removeProcessDirectoriesOnExitSignals();
  mkdir(parent.c_str(), 0700);
  // In a directory others can write, another user could plant or hold the names.
  if (!ownDirectory(parent)) return {};
  clearAbandonedDirectories(parent);
  const std::string stem = parent + "/" + std::to_string(getpid()) + ".";
  for (int n = 0; n < 100; ++n) {
    const std::string path = stem + std::to_string(n);
    if (mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;  // a number used before by a process of the same number
      return {};
    }
    // Until the lock is ours, a clearing start may take the fresh directory for abandoned: it
    // holds the lock while it removes it, so the directory is ours only if it is still there
    // once we hold the lock.
    UniqueFd lock(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.valid() || flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat held {
    }, there{};
    if (fstat(lock.get(), &held) != 0 || lstat(path.c_str(), &there) != 0 || held.st_ino != there.st_ino ||
        held.st_dev != there.st_dev)
      continue;
    ProcessDirectory made;
    made.path_ = path;
    made.lock_ = std::move(lock);
    made.slot_ = takeSlot(path);
    return made;
  }
  return {};
}

void ProcessDirectory::remove() noexcept {
  if (path_.empty()) return;
  if (slot_ >= 0) slotUsed[slot_] = 0;
  slot_ = -1;
  removeTreeAt(AT_FDCWD, path_.c_str(), 0);
  path_.clear();
  lock_.reset();
}

void clearAbandonedDirectories(const std::string& parent) {
  // A directory's link count is two plus its subdirectories where the file system keeps it
  // (one where it does not): at two nothing was left, and the usual start reads nothing.
  struct stat st {};
  if (stat(parent.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && st.st_nlink == 2)) return;
  DIR* directory = opendir(parent.c_str());
  if (directory == nullptr) return;
  const int parentFd = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    if (!processDirectoryName(entry->d_name)) continue;
    UniqueFd lock(openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Held: its process lives. Taken: ours until the directory is gone.
    if (lock.valid() && flock(lock.get(), LOCK_EX | LOCK_NB) == 0) removeTreeAt(parentFd, entry->d_name, 0);
  }
  closedir(directory);
}

void removeProcessDirectoriesOnExitSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal :
       {SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT, SIGXCPU, SIGXFSZ}) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace zebsh::platform
