#include "platform/base/retired_watches.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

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

// The child shares the parent's memory (no page tables copied, and none of the pages the
// parent's exit then writes to), so it must touch nothing that exit frees or changes: all it
// reads lies here, in static storage, and it runs on a stack of its own.
struct ChildWork {
  std::array<int, 34> keep{};  // sorted: the kept descriptors and the write end of ready
  std::size_t count = 0;
  int ready = -1;
  pid_t parent = 0;
};
ChildWork childWork;
alignas(16) char childStack[16 * 1024];

// Made of system calls alone, made directly: the child is no thread the C library knows.
int retireInChild(void*) {
  sigset_t all;
  sigfillset(&all);
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, nullptr, sizeof(uint64_t));
  const bool endsWithParent = syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0;
  // Every descriptor but the kept ones goes.
  unsigned next = 0;
  for (std::size_t i = 0; i < childWork.count; ++i) {
    const auto at = static_cast<unsigned>(childWork.keep[i]);
    if (at > next) syscall(SYS_close_range, next, at - 1, 0);
    next = at + 1;
  }
  syscall(SYS_close_range, next, ~0u, 0);
  syscall(SYS_close, childWork.ready);
  // Every signal is blocked: only the parent's end (SIGKILL) ends the wait.
  if (endsWithParent && syscall(SYS_getppid) == childWork.parent) syscall(SYS_pause);
  syscall(SYS_exit, 0);
  return 0;
}

int readyToRead = -1;  // the read end of the child's ready pipe, while the child starts

bool tieToThisProcessor() {
  const int here = sched_getcpu();
  if (here < 0) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(here, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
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

void startRetiringWatches() {
  if (kept.count == 0) return;
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  childWork.count = 0;
  for (const int fd : kept) childWork.keep[childWork.count++] = fd;
  childWork.keep[childWork.count++] = ready[1];
  std::sort(childWork.keep.begin(), childWork.keep.begin() + static_cast<std::ptrdiff_t>(childWork.count));
  childWork.ready = ready[1];
  childWork.parent = getpid();
  // The child starts on this processor: it runs as soon as this process waits for it, where one
  // woken elsewhere (an idle processor of a virtual machine) may keep the wait long. Only the
  // child keeps that tie; this process gets its own processors back at once.
  cpu_set_t own;
  const bool tied = sched_getaffinity(0, sizeof own, &own) == 0 && tieToThisProcessor();
  const pid_t child = clone(retireInChild, childStack + sizeof childStack, CLONE_VM | SIGCHLD, nullptr);
  if (tied) sched_setaffinity(0, sizeof own, &own);
  close(ready[1]);
  if (child > 0) {
    readyToRead = ready[0];
  } else {
    close(ready[0]);
  }
}

void finishRetiringWatches() {
  if (readyToRead < 0) return;
  char none;
  while (read(readyToRead, &none, 1) < 0 && errno == EINTR) {
  }
  close(readyToRead);
  readyToRead = -1;
}

}  // namespace zebsh::platform
