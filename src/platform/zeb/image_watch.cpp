#include "platform/zeb/image_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <utility>

#include "platform/base/notice_queue.h"
#include "platform/base/retired_watches.h"

namespace zebsh::platform {

namespace {

constexpr uint32_t fileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t folderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
// Notices after which the watch no longer names what it did: the watched file or folder is gone
// or moved.
constexpr uint32_t watchLost = IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED;

// SIGIOs taken, for every watch of the process.
std::atomic<uint32_t> noticeSignals{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "counted in a signal handler");

void countNotice(int) { noticeSignals.fetch_add(1, std::memory_order_relaxed); }

// Takes SIGIO for the notices, unless another part of the process already handles it.
bool takeNoticeSignal() {
  static const bool taken = [] {
    struct sigaction current {};
    if (sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return false;
    struct sigaction counting {};
    counting.sa_handler = countNotice;
    counting.sa_flags = SA_RESTART;  // calls under way go on as if no signal had come
    sigemptyset(&counting.sa_mask);
    return sigaction(SIGIO, &counting, nullptr) == 0;
  }();
  return taken;
}

}  // namespace

ImageWatch::ImageWatch(std::string path) : path_(std::move(path)) {
  const std::size_t slash = path_.find_last_of('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

ImageWatch::~ImageWatch() { forgetForRetirement(notices_.get()); }

bool ImageWatch::quiet() {
  if (noticed_ || !watching()) return false;
  if (signalled_) {
    const uint32_t signals = noticeSignals.load(std::memory_order_relaxed);
    if (signals == signalsSeen_) return true;
    signalsSeen_ = signals;
  }
  drain();
  return !noticed_;
}

void ImageWatch::start() {
  notices_ = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!notices_.valid()) return;
  f_owner_ex owner{F_OWNER_TID, gettid()};
  signalled_ = takeNoticeSignal() && fcntl(notices_.get(), F_SETOWN_EX, &owner) == 0 &&
               fcntl(notices_.get(), F_SETFL, O_NONBLOCK | O_ASYNC) == 0;
}

bool ImageWatch::prepareLook() {
  if (!notices_.valid()) {
    if (looks_ < looksBeforeWatching && !watchesKept()) {
      ++looks_;
      return false;
    }
    start();
    if (!notices_.valid()) return false;
  }
  signalsSeen_ = noticeSignals.load(std::memory_order_relaxed);
  drain();
  const bool fileChanged = fileChanged_;
  noticed_ = false;
  fileChanged_ = false;
  // The folder first: a file put under the name after the file watch below is placed is then
  // noticed, and the look that follows sees the file the watch is on or a notice is queued.
  if (folderWatch_ < 0) folderWatch_ = inotify_add_watch(notices_.get(), folder_.c_str(), folderEvents);
  if (rewatchFile_ || fileWatch_ < 0) {
    const int watch = inotify_add_watch(notices_.get(), path_.c_str(), fileEvents);
    if (fileWatch_ >= 0 && fileWatch_ != watch) inotify_rm_watch(notices_.get(), fileWatch_);
    fileWatch_ = watch;
    rewatchFile_ = fileWatch_ < 0;
  }
  if (folderWatch_ >= 0 || fileWatch_ >= 0) keepForRetirement(notices_.get());
  return fileChanged;
}

void ImageWatch::drain() {
  if (!notices_.valid()) return;
  const bool complete =
      drainNotices(notices_.get(), [&](const inotify_event& event, const std::string& name) {
        if (event.mask & IN_Q_OVERFLOW) {
          noticed_ = fileChanged_ = rewatchFile_ = true;
        } else if (event.wd == fileWatch_) {
          noticed_ = true;
          if (event.mask & IN_MODIFY) fileChanged_ = true;
          // A change of the link count, or the file moved or gone: the name may name another.
          if (event.mask & (watchLost | IN_ATTRIB)) rewatchFile_ = true;
          if (event.mask & IN_IGNORED) fileWatch_ = -1;
        } else if (event.wd == folderWatch_) {
          if (event.mask & watchLost) {
            // The folder went or moved: the one at its path is watched at the next look.
            noticed_ = rewatchFile_ = true;
            if (!(event.mask & IN_IGNORED)) inotify_rm_watch(notices_.get(), folderWatch_);
            folderWatch_ = -1;
          } else if (name == name_) {
            noticed_ = rewatchFile_ = true;
          }
        }
      });
  // A queue that cannot be read tells nothing: every look is taken from now on.
  if (!complete) noticed_ = true;
}

}  // namespace zebsh::platform
