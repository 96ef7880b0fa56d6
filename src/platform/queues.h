// The host queues: mutual-exclusion queues shared by every zebsh that uses one host directory.
// A queue is a file there; its single message (the token) is free while no process holds an
// exclusive lock on the file, so the kernel gives the token back when its holder dies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/lingering_lock.h"
#include "platform/base/unique_fd.h"

namespace zebsh::platform {

// Results in AX.
constexpr uint16_t queueOk = 0;
constexpr uint16_t queueNotFound = 0x0002;
constexpr uint16_t queueEmpty = 0x000B;
constexpr uint16_t queueBadName = 0x000D;
constexpr uint16_t queueHostError = 0x001F;

// The queue whose one message is the console token.
constexpr const char* consoleQueueName = "DOzod";

class QueueTable {
 public:
  // directory: where the queue files live; it is made (for the user only) when missing. A
  // private directory belongs to this process alone: no other can wait for its queues, so they
  // are kept in memory and the directory is not looked at (nor made) at all.
  explicit QueueTable(std::string directory, bool privateDirectory = false);
  // Empty when the directory is fit for the queues, else what is wrong with it (it is not a
  // directory of this user's own, so another user could hold or forge the tokens). The queues
  // then answer every call with a failure.
  const std::string& problem() const { return problem_; }

  // 86h with a queue descriptor (name at offset 6).
  uint16_t create(const uint8_t* descriptor);
  // 87h with a queue block (name at offset 8); stores the queue's number at offset 2.
  uint16_t open(uint8_t* block);
  // 89h (wait) and 8Ah (answer at once).
  uint16_t read(const uint8_t* block, bool wait);
  // 8Bh: the message goes back into the queue.
  uint16_t write(const uint8_t* block);

  const std::string& directory() const { return directory_; }
  // The name of the queue a block was opened on; empty when it names none.
  std::string nameOf(const uint8_t* block);

  // The host provides some queues of its own (MXdisk). A lingering queue keeps the kernel lock
  // for a few milliseconds after its message is put back, so that a run of calls that each
  // take and give it back costs no system call; letGoLingering() gives it back for real.
  void provide(const std::string& name, bool lingering = false);
  // Before the process waits (for the console, a pause, a dialogue): no lock lingers on.
  void letGoLingering();
  // At the process's end: as letGoLingering, and the helpers of lingering locks are bid to end.
  void windDown();

 private:
  struct Queue {
    std::string name;
    UniqueFd fd;  // none for a queue of a private directory
    bool held = false;
    std::unique_ptr<LingeringLock> lock;  // for a lingering queue; goes before its descriptor
  };
  Queue* queueOf(const uint8_t* block);
  std::string fileOf(const std::string& name) const;
  UniqueFd openFile(const std::string& name);

  // Made (created or provided) in the queue directory: a file there, or this entry when private.
  bool exists(const std::string& name);
  void make(const std::string& name);

  std::string directory_;
  bool private_ = false;
  std::vector<std::string> privateQueues_;
  std::string problem_;
  std::vector<Queue> queues_;  // number = index + 1
  std::vector<std::string> lingering_;
  std::vector<std::pair<std::string, UniqueFd>> provided_;  // opened when provided, not yet opened as a queue
};

// $XDG_RUNTIME_DIR/zebsh, else a directory of the user's own under the temporary directory: where
// each zebsh given no host directory makes its own.
std::string defaultQueueDirectory();

}  // namespace zebsh::platform
