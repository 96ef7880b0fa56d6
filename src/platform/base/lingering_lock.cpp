#include "platform/base/lingering_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace zebsh::platform {

LingeringLock::~LingeringLock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    if (state_ == State::lingering) unlockNow();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

int LingeringLock::take(bool wait) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::lingering) {
      state_ = State::held;
      return 0;
    }
  }
  // Free: only this thread takes it, so nothing changes the state while flock waits.
  int result;
  do {
    result = flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno;
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = State::held;
  return 0;
}

void LingeringLock::give() {
  bool wakeWatcher;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::held) return;
    state_ = State::lingering;
    deadline_ = std::chrono::steady_clock::now() + linger;
    wakeWatcher = !watching_;
    if (!thread_.joinable()) thread_ = std::thread(&LingeringLock::watch, this);
  }
  // A watcher waiting for a deadline sees the new one when it wakes; only an idle one is woken.
  if (wakeWatcher) wake_.notify_one();
}

void LingeringLock::letGo() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == State::lingering) unlockNow();
}

void LingeringLock::unlockNow() {
  flock(fd_, LOCK_UN);
  state_ = State::free;
}

void LingeringLock::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (state_ == State::free) {
      watching_ = false;
      wake_.wait(lock);
      continue;
    }
    // Held or lingering: look again at the deadline (a held lock lingers from its next give).
    watching_ = true;
    const auto now = std::chrono::steady_clock::now();
    if (state_ == State::lingering && now >= deadline_) {
      unlockNow();
      continue;
    }
    wake_.wait_until(lock, state_ == State::lingering ? deadline_ : now + linger);
  }
}

}  // namespace zebsh::platform
