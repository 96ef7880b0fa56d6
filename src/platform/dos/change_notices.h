// The kernel's notices of names created, deleted and moved in watched directories, for the
// host directory listings.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/base/unique_fd.h"

namespace zebsh::platform {

// A change is queued before the call that made it returns, whoever made it, so a listing brought
// up to date from every queued notice matches its directory, within a clock tick or not. Without
// notices (the host refuses them) listings fall back on the time stamp alone.
class ChangeNotices {
 public:
  // The watch of the directory, or -1. The same directory under two names has one watch.
  int watch(const std::string& directory) {
    if (!started_) {
      started_ = true;
      fd_ = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    }
    if (!fd_.valid()) return -1;
    constexpr uint32_t events =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    const int made = inotify_add_watch(fd_.get(), directory.c_str(), events);
    watched_ = watched_ || made >= 0;
    return made;
  }
  void unwatch(int watch) {
    if (watch >= 0) inotify_rm_watch(fd_.get(), watch);
  }

  // The kernel retires watches only after a grace period of its own, and whoever drops the last
  // reference to them waits for it: a process that has watched a directory would spend several
  // milliseconds of its exit, which a script calling it waits for, doing nothing. Called once the
  // process is about to end, this hands that wait to a child that holds nothing else and ends with
  // the process. The child has closed every other descriptor (locks, images, standard output)
  // before this returns, so it never keeps a file in use.
  void retireInBackground() {
    if (!fd_.valid() || !watched_) return;
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      sigset_t all;
      sigfillset(&all);
      sigprocmask(SIG_SETMASK, &all, nullptr);
      const bool endsWithParent = prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
      closeAllBut(static_cast<unsigned>(fd_.get()), static_cast<unsigned>(ready[1]));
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

  // Hands every queued notice to take. False when notices were lost (the queue overflowed, or
  // could not be read): no listing can then be trusted.
  template <typename Take>
  bool drain(Take take) {
    if (!fd_.valid()) return true;
    alignas(inotify_event) char buffer[8192];
    bool complete = true;
    for (;;) {
      const ssize_t got = read(fd_.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return complete && (got == 0 || errno == EAGAIN);
      for (ssize_t at = 0; at < got;) {
        inotify_event event{};
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof event;
        if (event.mask & IN_Q_OVERFLOW) complete = false;
        take(event, event.len > 0 ? std::string(name, strnlen(name, event.len)) : std::string());
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
      // The kernel hands out every queued notice that fits: room left for the longest one means
      // the queue was empty, and a further read would only say so.
      if (sizeof buffer - static_cast<std::size_t>(got) >= sizeof(inotify_event) + NAME_MAX + 1)
        return complete;
    }
  }

 private:
  static void closeAllBut(unsigned a, unsigned b) {
    const unsigned low = std::min(a, b);
    const unsigned high = std::max(a, b);
    if (low > 0) close_range(0, low - 1, 0);
    if (high > low + 1) close_range(low + 1, high - 1, 0);
    close_range(high + 1, ~0u, 0);
  }

  bool started_ = false;
  bool watched_ = false;  // a watch has been made: its retirement may be pending
  UniqueFd fd_;
};

}  // namespace zebsh::platform
