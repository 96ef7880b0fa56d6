// A kernel lock (flock) that is kept for a few milliseconds after it is given back, so that a
// burst of calls that each take and give it costs two system calls instead of two per call. A
// helper thread lets go of it once it has lingered that long; letGo() does so at once, before
// the process waits for anything, so another process never waits long for the lock.
#pragma once

#include <chrono>
#include <condition_variable>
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
  enum class State { free, held, lingering };
  void watch();
  void unlockNow();  // with mutex_ held and the state lingering

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  State state_ = State::free;
  std::chrono::steady_clock::time_point deadline_;
  bool watching_ = false;  // the thread is waiting for a deadline, not for a wake-up
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zebsh::platform
