// A kernel lock (flock) that is kept for a few milliseconds after it is given back, so that a
// burst of calls that each take and give it costs two system calls instead of two per call. A
// helper thread lets go of it once it has lingered that long; letGo() does so at once, before
// the process waits for anything, so another process never waits long for the lock.
//
// Taking and giving back a lingering lock is the cost of every disk call, so neither reads the
// clock nor takes a mutex: the state is one atomic that only the caller moves between held and
// lingering, and a count of gives tells the helper whether the lock was used during its last
// period. The helper lets go of a lock that lingered through a whole period, between half the
// linger and the whole linger after the last give.
//
// The helper is a bare thread: a small stack, nothing on the heap, and its sleep a futex on one
// word. A second thread makes every later system call of the process a little dearer, so it
// should cost as little as it can, from its start to its end.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zebsh::platform {

class LingeringLock {
 public:
  static constexpr std::chrono::milliseconds linger{2};

  explicit LingeringLock(int fd) : fd_(fd) {}  // the descriptor stays the caller's
  ~LingeringLock();
  LingeringLock(const LingeringLock&) = delete;
  LingeringLock& operator=(const LingeringLock&) = delete;

  // 0 when the lock is ours, else the errno of the failed flock (EWOULDBLOCK when another
  // process has it and wait is false).
  int take(bool wait);
  void give();
  void letGo();
  // At the process's end: lets go and bids the helper end, without waiting for it. Its end then
  // overlaps what the process still does; the lock's own end only collects it.
  void windDown();

 private:
  enum State : int { free, held, lingering, releasing };
  static constexpr std::chrono::milliseconds period{linger / 2};

  static void* helperMain(void* self);
  void watch();
  void startHelper();
  // Lets go of a lingering lock; false when it was not lingering.
  bool release();
  // The helper's sleep: a whole period (timed) or, without one, until woken.
  void sleep(bool timed, uint32_t seen);
  void wakeHelper();

  int fd_;
  std::atomic<int> state_{free};
  std::atomic<uint32_t> gives_{0};  // written by the caller only
  // The word the helper sleeps on: moved on by every wake, so a wake between the helper's look
  // and its sleep is not lost.
  std::atomic<uint32_t> wakes_{0};
  std::atomic<bool> asleep_{false};  // the helper waits for a give, not for a period to end
  std::atomic<bool> stop_{false};
  bool triedHelper_ = false;
  bool started_ = false;
  pthread_t helper_{};
};

}  // namespace zebsh::platform
