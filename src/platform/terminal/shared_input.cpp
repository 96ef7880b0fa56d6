#include "platform/terminal/shared_input.h"

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/terminal_signals.h"

namespace zebsh::platform {

std::size_t SharedInput::blockSize() {
  if (kind_ == Kind::unknown) {
    if (::lseek(fd_, 0, SEEK_CUR) >= 0) {
      kind_ = Kind::seekable;
    } else {
      kind_ = isatty(fd_) ? Kind::terminal : Kind::stream;
    }
  }
  return kind_ == Kind::stream ? 1 : 4096;
}

int SharedInput::read(std::string& into, bool wait) {
  const std::size_t size = blockSize();
  if (!wait) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return 0;
  }
  char bytes[4096];
  ssize_t got;
  do {
    got = ::read(fd_, bytes, size);
  } while (got < 0 && errno == EINTR && breakRequested == 0);
  if (got < 0 && errno == EINTR) {
    // Ctrl-C while waiting for input reads as the Ctrl-C byte: it ends the line being read as
    // interrupted, or is the key, and never counts as the end of the input.
    takeSignalledBreak();
    into.push_back('\x03');
    return 1;
  }
  if (got <= 0) return -1;
  into.append(bytes, static_cast<std::size_t>(got));
  return static_cast<int>(got);
}

void SharedInput::giveBack(std::size_t unread) {
  if (kind_ != Kind::seekable || unread == 0) return;
  ::lseek(fd_, -static_cast<off_t>(unread), SEEK_CUR);
}

}  // namespace zebsh::platform
