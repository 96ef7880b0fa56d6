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
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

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

 private:
  enum State : int { free, held, lingering, releasing };
  static constexpr std::chrono::milliseconds period{linger / 2};

  void watch();
  // Lets go of a lingering lock; false when it was not lingering.
  bool release();

  int fd_;
  std::atomic<int> state_{free};
  std::atomic<uint32_t> gives_{0};  // written by the caller only
  // The helper's sleep: the mutex guards stop_ and the wait, never a take or a give.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> asleep_{false};  // the helper waits for a give, not for a period to end
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zebsh::platform
