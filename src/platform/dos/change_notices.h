// The kernel's notices of names created, deleted and moved in watched directories, for the
// host directory listings.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

#include "platform/base/notice_queue.h"
#include "platform/base/retired_watches.h"
#include "platform/base/unique_fd.h"

namespace zebsh::platform {

// A change is queued before the call that made it returns, whoever made it, so a listing brought
// up to date from every queued notice matches its directory, within a clock tick or not. Without
// notices (the host refuses them) listings fall back on the time stamp alone.
class ChangeNotices {
 public:
  ChangeNotices() = default;
  ~ChangeNotices() { forgetForRetirement(fd_.get()); }
  ChangeNotices(const ChangeNotices&) = delete;
  ChangeNotices& operator=(const ChangeNotices&) = delete;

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
    // Its retirement is handed on at the end of the process (retired_watches.h).
    if (made >= 0) keepForRetirement(fd_.get());
    return made;
  }
  void unwatch(int watch) {
    if (watch >= 0) inotify_rm_watch(fd_.get(), watch);
  }

  // Hands every queued notice to take. False when notices were lost (the queue overflowed, or
  // could not be read): no listing can then be trusted.
  template <typename Take>
  bool drain(Take take) {
    return !fd_.valid() || drainNotices(fd_.get(), take);
  }

 private:
  bool started_ = false;
  UniqueFd fd_;
};

}  // namespace zebsh::platform
