#include "platform/base/lingering_lock.h"

#include <linux/futex.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace zebsh::platform {
namespace {

// Enough for the helper's few calls; the default would reserve megabytes to hand back at its end.
constexpr std::size_t helperStack = 64 * 1024;

// A futex call on the helper's word; a wait's timeout is a moment of the monotonic clock.
long futex(std::atomic<uint32_t>& word, int operation, uint32_t value, const timespec* until = nullptr) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, until, nullptr,
                 FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

LingeringLock::~LingeringLock() {
  windDown();
  if (started_) pthread_join(helper_, nullptr);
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
  if (!triedHelper_) {
    startHelper();
  } else if (started_ && asleep_.load()) {
    asleep_.store(false);
    wakeHelper();
  }
}

void LingeringLock::letGo() { release(); }

void LingeringLock::windDown() {
  release();
  if (!started_ || stop_.exchange(true)) return;
  wakeHelper();
}

bool LingeringLock::release() {
  int expected = lingering;
  if (!state_.compare_exchange_strong(expected, releasing)) return false;
  flock(fd_, LOCK_UN);
  state_.store(free);
  state_.notify_all();
  return true;
}

void LingeringLock::startHelper() {
  triedHelper_ = true;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setstacksize(&attributes, helperStack);
  started_ = pthread_create(&helper_, &attributes, &LingeringLock::helperMain, this) == 0;
  pthread_attr_destroy(&attributes);
  // Without a helper (the process may have no room for a thread) the lock still goes at
  // letGo(), before every wait, and at the end.
}

void* LingeringLock::helperMain(void* self) {
  static_cast<LingeringLock*>(self)->watch();
  return nullptr;
}

void LingeringLock::sleep(bool timed, uint32_t seen) {
  // A wake after the look at wakes_ changes the word, and the futex then returns at once.
  if (!timed) {
    futex(wakes_, FUTEX_WAIT_BITSET_PRIVATE, seen);
    return;
  }
  // A whole period, whatever wakes come meanwhile: only its end, or the stop, cuts it short.
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_nsec += std::chrono::duration_cast<std::chrono::nanoseconds>(period).count();
  until.tv_sec += until.tv_nsec / 1'000'000'000;
  until.tv_nsec %= 1'000'000'000;
  while (!stop_.load()) {
    if (futex(wakes_, FUTEX_WAIT_BITSET_PRIVATE, seen, &until) != 0 && errno == ETIMEDOUT) return;
    seen = wakes_.load();
  }
}

void LingeringLock::wakeHelper() {
  wakes_.fetch_add(1);
  futex(wakes_, FUTEX_WAKE_BITSET_PRIVATE, 1);
}

void LingeringLock::watch() {
  while (!stop_.load()) {
    const uint32_t seen = wakes_.load();
    if (state_.load() == free) {
      asleep_.store(true);
      if (state_.load() == free && !stop_.load()) sleep(false, seen);
      asleep_.store(false);
      continue;
    }
    // Held or lingering: a lock not given back again during a whole period is let go.
    const uint32_t before = gives_.load(std::memory_order_relaxed);
    sleep(true, seen);
    if (stop_.load()) break;
    if (gives_.load(std::memory_order_relaxed) == before) release();
  }
}

}  // namespace zebsh::platform
