// base/: small pieces of Linux that every folder of the platform may use (owned descriptors,
// lingering locks, the calendar). It includes nothing of the platform.
//
// A host file descriptor owned by one object: closed when the owner goes, so that unwinding
// through a service call (a break, the end of the process) never leaks one.
#pragma once

#include <cstddef>
#include <utility>

namespace zebsh::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// Writes all the bytes unless the host refuses (a full disk, a closed terminal); how many went.
std::size_t writeAll(int fd, const void* bytes, std::size_t count);

}  // namespace zebsh::platform
