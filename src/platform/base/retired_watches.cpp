#include "platform/base/retired_watches.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>

namespace zebsh::platform {

namespace {

// Trivially destroyed, so that an owner destroyed late in the exit (a static listing's notices)
// still finds it. One descriptor serves the listings and one each mounted image.
struct Kept {
  std::array<int, 32> fds{};
  std::size_t count = 0;
  int* begin() { return fds.data(); }
  int* end() { return fds.data() + count; }
};
Kept kept;

// Closes every descriptor of the process but those given (sorted).
void closeAllBut(const std::vector<int>& keep) {
  unsigned next = 0;
  for (const int fd : keep) {
    const auto at = static_cast<unsigned>(fd);
    if (at > next) close_range(next, at - 1, 0);
    next = at + 1;
  }
  close_range(next, ~0u, 0);
}

}  // namespace

void keepForRetirement(int fd) {
  if (fd < 0 || std::find(kept.begin(), kept.end(), fd) != kept.end()) return;
  // Past the last place its retirement is only waited for at exit, as without this.
  if (kept.count < kept.fds.size()) kept.fds[kept.count++] = fd;
}

void forgetForRetirement(int fd) {
  kept.count = static_cast<std::size_t>(std::remove(kept.begin(), kept.end(), fd) - kept.begin());
}

bool watchesKept() { return kept.count > 0; }

void retireWatchesInBackground() {
  if (kept.count == 0) return;
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  std::vector<int> keep(kept.begin(), kept.end());
  keep.push_back(ready[1]);
  std::sort(keep.begin(), keep.end());
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    const bool endsWithParent = prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
    closeAllBut(keep);
    close(ready[1]);
    // Every signal is blocked: only the parent's end (SIGKILL) ends the wait.
    if (endsWithParent && getppid() == parent) pause();
    _exit(0);
  }
  close(ready[1]);
  char none;
  if (child > 0) {
    while (read(ready[0], &none, 1) < 0 && errno == EINTR) {
    }
  }
  close(ready[0]);
}

}  // namespace zebsh::platform
