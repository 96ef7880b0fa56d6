#include "platform/base/lingering_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace zebsh::platform {

LingeringLock::~LingeringLock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  release();
}

int LingeringLock::take(bool wait) {
  int expected = lingering;
  if (state_.compare_exchange_strong(expected, held)) return 0;
  // The helper is letting go of it: the flock below must come after its unlock.
  while (expected == releasing) {
    state_.wait(releasing);
    expected = state_.load();
  }
  // Free: only this thread takes it, so nothing changes the state while flock waits.
  int result;
  do {
    result = flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno;
  state_.store(held);
  return 0;
}

void LingeringLock::give() {
  if (state_.load() != held) return;
  gives_.store(gives_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // Only this thread moves the lock out of held, so a plain store is the whole change. Ordered
  // before the look at asleep_, as the helper orders its asleep_ before its look at the state:
  // either the helper sees the lock lingering, or this sees the helper asleep and wakes it.
  state_.store(lingering);
  if (!thread_.joinable()) {
    thread_ = std::thread(&LingeringLock::watch, this);
  } else if (asleep_.load()) {
    std::lock_guard<std::mutex> lock(mutex_);
    asleep_.store(false);
    wake_.notify_one();
  }
}

void LingeringLock::letGo() { release(); }

bool LingeringLock::release() {
  int expected = lingering;
  if (!state_.compare_exchange_strong(expected, releasing)) return false;
  flock(fd_, LOCK_UN);
  state_.store(free);
  state_.notify_all();
  return true;
}

void LingeringLock::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (state_.load() == free) {
      asleep_.store(true);
      if (state_.load() == free) wake_.wait(lock, [&] { return stop_ || !asleep_.load(); });
      asleep_.store(false);
      continue;
    }
    // Held or lingering: a lock not given back again during a whole period is let go.
    const uint32_t before = gives_.load(std::memory_order_relaxed);
    if (wake_.wait_for(lock, period, [&] { return stop_; })) break;
    if (gives_.load(std::memory_order_relaxed) == before) release();
  }
}

}  // namespace zebsh::platform
