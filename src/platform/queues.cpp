/*
 * Turns flock locks on files in one directory into queues of one message. The constructor settles
 * the directory and records in problem_ what is wrong with it, which create, open and provide test
 * first. open gives a name its slot in queues_ and writes the slot's number into the caller's
 * block; read, write and nameOf find the queue again by that number, so a block has to be opened
 * before they can use it. Taking the message sets held, putting it back clears it. In private mode
 * the same calls work on names and flags in memory alone.
 */
#include "platform/queues.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/host.h"
#include "platform/dos/host_directory.h"

namespace zebsh::platform {
namespace {

// A queue name is eight blank-padded bytes; only letters, digits, "_" and "-" make a file name
// that cannot climb out of the queue directory.
std::string queueName(const uint8_t* bytes) {
  std::string name(reinterpret_cast<const char*>(bytes), 8);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  if (name.empty()) return {};
  for (char c : name) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    // A blank inside the name fails too, since only trailing ones were stripped: "AB" and six
    // blanks give "AB", but "A B" is refused.
    if (!ok) return {};
  }
  return name;
}

}  // namespace

std::string defaultQueueDirectory() {
  // A relative path is passed over: it would mean another directory for each working directory,
  // and shells would no longer meet at the same files.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return std::string(runtime) + "/zebsh";
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  // The user number keeps users of one /tmp apart: with neither variable set, user 1000 gets
  // /tmp/zebsh-1000.
  return base + "/zebsh-" + std::to_string(getuid());
}

QueueTable::QueueTable(std::string directory, bool privateDirectory)
    : directory_(std::move(directory)), private_(privateDirectory) {
  if (directory_.empty()) directory_ = defaultQueueDirectory();
  if (private_) return;
  makeDirectories(directory_);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link standing under this name is refused as no
  // directory.
  if (lstat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem_ = "the host directory " + directory_ + " cannot be made";
  } else if (st.st_uid != getuid()) {
    problem_ = "the host directory " + directory_ + " belongs to another user";
  }
}

std::string QueueTable::fileOf(const std::string& name) const { return directory_ + "/queue." + name; }

bool QueueTable::exists(const std::string& name) {
  for (const std::string& made : privateQueues_) {
    if (made == name) return true;
  }
  return false;
}

void QueueTable::make(const std::string& name) {
  if (!exists(name)) privateQueues_.push_back(name);
}

void QueueTable::provide(const std::string& name, bool lingering) {
  if (!problem_.empty()) return;
  if (private_) return make(name);
  // open() looks in this list when it sets up the queue, so a name has to be provided before it is
  // first opened for its lock to linger.
  if (lingering) lingering_.push_back(name);
  UniqueFd fd(::open(fileOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // Kept for the open that follows: the host's own queues are the ones every run opens.
  if (fd.valid()) provided_.push_back({name, std::move(fd)});
}

UniqueFd QueueTable::openFile(const std::string& name) {
  for (auto& [provided, fd] : provided_) {
    if (provided == name && fd.valid()) return std::move(fd);
  }
  // No O_CREAT here: a queue that nobody made has to fail with ENOENT, which open() turns into
  // queueNotFound.
  return UniqueFd(::open(fileOf(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
}

uint16_t QueueTable::create(const uint8_t* descriptor) {
  if (!problem_.empty()) return queueHostError;
  const std::string name = queueName(descriptor + 6);
  if (name.empty()) return queueBadName;
  if (private_) {
    make(name);
    return queueOk;
  }
  // Without O_EXCL, creating a queue that already exists succeeds and leaves its file as it is.
  UniqueFd fd(::open(fileOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  return fd.valid() ? queueOk : queueHostError;
}

uint16_t QueueTable::open(uint8_t* block) {
  if (!problem_.empty()) return queueHostError;
  const std::string name = queueName(block + 8);
  if (name.empty()) return queueBadName;
  // A name opened twice keeps one slot and one held flag. A second descriptor from its own open()
  // would have a flock of its own and compete with the first inside this very process.
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    if (queues_[i].name == name) {
      host::pokeWord(block + 2, static_cast<uint16_t>(i + 1));
      return queueOk;
    }
  }
  if (private_) {
    if (!exists(name)) return queueNotFound;
    queues_.push_back({name, UniqueFd(), false, nullptr});
    host::pokeWord(block + 2, static_cast<uint16_t>(queues_.size()));
    return queueOk;
  }
  UniqueFd fd = openFile(name);
  if (!fd.valid()) return errno == ENOENT ? queueNotFound : queueHostError;
  std::unique_ptr<LingeringLock> lock;
  for (const std::string& lingering : lingering_) {
    if (lingering == name) lock = std::make_unique<LingeringLock>(fd.get());
  }
  queues_.push_back({name, std::move(fd), false, std::move(lock)});
  host::pokeWord(block + 2, static_cast<uint16_t>(queues_.size()));
  return queueOk;
}

// The number comes from the caller's block, so it is checked: with two queues open, 1 and 2 are
// good, 0 and 3 give nullptr. The pointer holds only until open() adds a queue, which may move the
// vector's elements.
QueueTable::Queue* QueueTable::queueOf(const uint8_t* block) {
  const uint16_t number = host::peekWord(block + 2);
  if (number == 0 || number > queues_.size()) return nullptr;
  return &queues_[number - 1];
}

std::string QueueTable::nameOf(const uint8_t* block) {
  const Queue* queue = queueOf(block);
  return queue != nullptr ? queue->name : std::string();
}

uint16_t QueueTable::read(const uint8_t* block, bool wait) {
  Queue* queue = queueOf(block);
  if (queue == nullptr) return queueNotFound;
  // The one message is with us already: waiting for it would wait for ever.
  if (queue->held) return queueEmpty;
  // Nobody else can hold a queue of a private directory.
  if (!queue->fd.valid()) {
    queue->held = true;
    return queueOk;
  }
  if (queue->lock) {
    // take() hands back the error number itself, so errno is not consulted here.
    const int error = queue->lock->take(wait);
    if (error != 0) return error == EWOULDBLOCK ? queueEmpty : queueHostError;
    queue->held = true;
    return queueOk;
  }
  int result;
  do {
    // A signal can break off a waiting flock with EINTR, which is no answer about the message, so
    // the call is repeated. With LOCK_NB a lock held elsewhere gives EWOULDBLOCK, reported as
    // queueEmpty.
    result = flock(queue->fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno == EWOULDBLOCK ? queueEmpty : queueHostError;
  queue->held = true;
  return queueOk;
}

uint16_t QueueTable::write(const uint8_t* block) {
  Queue* queue = queueOf(block);
  if (queue == nullptr) return queueNotFound;
  // Writing the first message of a fresh queue needs nothing: a free lock is the token.
  if (queue->held) {
    // A lingering queue has a valid descriptor as well, so its lock is asked first; unlocking the
    // descriptor directly would go behind the lock's back.
    if (queue->lock) {
      queue->lock->give();
    } else if (queue->fd.valid()) {
      flock(queue->fd.get(), LOCK_UN);
    }
    queue->held = false;
  }
  return queueOk;
}

void QueueTable::letGoLingering() {
  for (Queue& queue : queues_) {
    if (queue.lock) queue.lock->letGo();
  }
}

void QueueTable::windDown() {
  for (Queue& queue : queues_) {
    if (queue.lock) queue.lock->windDown();
  }
}

}  // namespace zebsh::platform
