// Reading the queue of an inotify descriptor: every notice queued so far, handed on one by one.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace zebsh::platform {

// Hands every queued notice of the (non-blocking) descriptor to take, with the name it carries
// (empty for none). False when notices were lost: the queue overflowed (take sees the
// IN_Q_OVERFLOW notice too) or could not be read.
template <typename Take>
bool drainNotices(int fd, Take take) {
  alignas(inotify_event) char buffer[8192];
  bool complete = true;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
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

}  // namespace zebsh::platform
