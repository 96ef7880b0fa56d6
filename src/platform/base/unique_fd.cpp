/*
 * Closes an owned descriptor and pushes a whole buffer through as many write calls as it takes.
 */
#include "platform/base/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace zebsh::platform {

void UniqueFd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::size_t writeAll(int fd, const void* bytes, std::size_t count) {
  const auto* next = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, next + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    // A write may take only part, so the next one starts here.
    done += static_cast<std::size_t>(put);
  }
  return done;
}

}  // namespace zebsh::platform
