#include "fs/zeb/blocks.h"

#include <cstring>

#include "fs/device_error.h"
#include "fs/zeb/name_index.h"
#include "fs/zeb/size_index.h"
#include "host/host.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {

namespace {

BlockBuffer* allBuffers = nullptr;
uint32_t diskChanges = 0;

// Copies of blocks 0 to highest of one drive: the directory of small media, its start on large
// ones. Writes go through it before the disk, so it never holds stale blocks of its own drive.
struct DirectoryCache {
  bool active = false;
  uint16_t drive = 0;
  uint16_t blockSize = 0;
  uint16_t highest = 0;
  bool valid[16] = {};
  uint8_t bytes[maxBlockSize] = {};

  // The first block read after a reset makes its drive the cache drive.
  void adopt(const ZebDrive& d) {
    if (active) return;
    active = true;
    drive = d.number;
    blockSize = d.blockSize();
    highest = static_cast<uint16_t>(maxBlockSize / blockSize - 1);
    std::memset(valid, 0, sizeof valid);
  }
  uint8_t* slot(const ZebDrive& d, uint16_t block) {
    if (!active || d.number != drive || d.blockSize() != blockSize || block > highest) return nullptr;
    return bytes + static_cast<uint32_t>(block) * blockSize;
  }
};
DirectoryCache cache;

// The disk lock is taken right before each host disk call and given back right after it, also
// when the call leaves by an exception; it is never held across the dialogue.
class DiskQueueHold {
 public:
  DiskQueueHold() { host::native().readQueue(shell.diskQueue); }
  ~DiskQueueHold() { host::native().writeQueue(shell.diskQueue); }
  DiskQueueHold(const DiskQueueHold&) = delete;
  DiskQueueHold& operator=(const DiskQueueHold&) = delete;
};

uint16_t callDiskEntry(uint16_t function, uint16_t cx, const host::IoRequest* request) {
  DiskQueueHold hold;
  return host::native().diskEntry(function, cx, 0, request);
}

constexpr ErrorCode sectorNotFound = -27;

// One attempt at moving count blocks from block on; 0 or the ErrorCode of the failure. A block
// whose sectors lie beyond the medium or beyond the host's 16-bit track numbers is never asked
// of the host.
ErrorCode transferBlocks(uint16_t function, const ZebDrive& d, uint16_t block, uint16_t count,
                         uint8_t* bytes) {
  if (static_cast<uint32_t>(block) + count - 1 > d.highestBlock) return sectorNotFound;
  const uint32_t first = static_cast<uint32_t>(block) * d.sectorsPerBlock();
  const uint32_t track = first / d.sectorsPerTrack + d.reservedTracks;
  if (track > 0xFFFF) return sectorNotFound;
  host::IoRequest request;
  request.sector = static_cast<uint16_t>(first % d.sectorsPerTrack);
  request.track = static_cast<uint16_t>(track);
  request.drive = static_cast<uint8_t>(d.number);
  request.sectorCount = static_cast<uint8_t>(count * d.sectorsPerBlock());
  request.buffer = bytes;
  return mapHostStatus(callDiskEntry(function, d.number, &request));
}

ErrorCode transferBlock(uint16_t function, const ZebDrive& d, uint16_t block, BlockBuffer& buffer) {
  return transferBlocks(function, d, block, 1, buffer.bytes);
}

enum class Settled : uint8_t { done, ignored, abandoned };

// Repeats the attempt while the user answers Retry. error receives the failure the user last
// answered, or the one that clean-up gave up on.
template <typename Attempt>
Settled settleWithDialogue(const ZebDrive& d, uint8_t direction, ErrorCode& error, Attempt attempt) {
  for (;;) {
    error = attempt();
    if (error == 0) return Settled::done;
    const DeviceAnswer answer = reportDeviceError(error, allowRetry | allowIgnore,
                                                  static_cast<uint8_t>(d.number), direction, noServer);
    if (answer == answerAbort) raiseRecovery(Abort);
    if (answer == answerIgnore) return Settled::ignored;
    if (answer == answerFail) return Settled::abandoned;
  }
}

// New bytes of the block never reached the disk: neither the cache nor a buffer may go on
// showing them as the block's, or a later change would write them after all.
void forgetUnwritten(const ZebDrive& d, uint16_t block) {
  forgetBlock(d.number, block, nullptr);
  if (cache.slot(d, block) != nullptr) cache.valid[block] = false;
}

// Reads the block into buffer. answered, when given and not 0, is the error of a failed call
// for several blocks, this one among them, that the user has answered already: the first
// failure met here takes that answer instead of asking again, and clears it.
void readBlock(const ZebDrive& d, uint16_t block, BlockBuffer& buffer, ErrorCode* answered) {
  if (buffer.holds(d.number, block)) return;
  cache.adopt(d);
  const uint16_t size = d.blockSize();
  if (uint8_t* cached = cache.slot(d, block); cached != nullptr && cache.valid[block]) {
    std::memcpy(buffer.bytes, cached, size);
    buffer.setHeld(d.number, block);
    return;
  }
  const bool leftOver = buffer.leftOver();
  // The marker names the block even when the user ignores a failed read, so reading the same
  // block again gives the same buffer without asking the disk again.
  buffer.setHeld(d.number, block);
  ErrorCode error = 0;
  const auto attempt = [&] { return transferBlock(host::diskRead, d, block, buffer); };
  Settled settled = Settled::done;
  if (answered != nullptr && *answered != 0) {
    error = attempt();
    if (error != 0) {
      settled = Settled::ignored;
      *answered = 0;
    }
  } else {
    settled = settleWithDialogue(d, directionRead, error, attempt);
  }
  if (settled != Settled::done) {
    if (leftOver) std::memset(buffer.bytes, 0, size);
    buffer.setReadIgnored(error);
    return;
  }
  if (uint8_t* cached = cache.slot(d, block); cached != nullptr) {
    std::memcpy(cached, buffer.bytes, size);
    cache.valid[block] = true;
  }
}

// The block through scratch, and its bytes on to into.
void readThrough(const ZebDrive& d, uint16_t block, uint8_t* into, BlockBuffer& scratch,
                 ErrorCode* answered) {
  readBlock(d, block, scratch, answered);
  std::memcpy(into, scratch.bytes, d.blockSize());
}

// How many of count blocks from block on one disk call can read straight into the caller's
// memory: none that the directory cache covers or scratch holds (what they give comes from
// there), all of them on the medium, and no more than a request's byte of sector count names.
uint16_t directRun(const ZebDrive& d, uint16_t block, uint16_t count, const BlockBuffer& scratch) {
  const auto perCall = static_cast<uint16_t>(0xFF / d.sectorsPerBlock());
  uint16_t run = 0;
  while (run < count && run < perCall) {
    const auto next = static_cast<uint16_t>(block + run);
    if (next > d.highestBlock || cache.slot(d, next) != nullptr || scratch.holds(d.number, next)) break;
    ++run;
  }
  return run;
}

}  // namespace

void BlockBuffer::join() {
  next_ = allBuffers;
  allBuffers = this;
  listed_ = true;
}

BlockBuffer::~BlockBuffer() {
  for (BlockBuffer** link = &allBuffers; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      return;
    }
  }
}

void forgetBlock(uint16_t drive, uint16_t block, const BlockBuffer* except) {
  for (BlockBuffer* b = allBuffers; b != nullptr; b = b->next_) {
    if (b != except && b->holds(drive, block)) b->forget();
  }
}

uint32_t zebDiskChanges() { return diskChanges; }

void forgetAllBlocks() {
  ++diskChanges;
  for (BlockBuffer* b = allBuffers; b != nullptr; b = b->next_) b->forget();
  cache.active = false;
  dropSizeIndex();
  dropNameIndex();
}

ErrorCode mapHostStatus(uint16_t result) {
  const uint8_t kind = static_cast<uint8_t>(result & 0xFF);
  if (kind == 0) return 0;
  if (kind == 2) return -19;
  if (kind != 1) return -31;
  switch (result >> 8) {
    case 0x80:
      return -21;
    case 0x40:
      return -25;
    case 0x10:
      return -23;
    case 0x04:
      return -27;
    case 0x03:
      return -19;
    case 0x01:
      return -22;
    default:
      return -31;
  }
}

uint16_t selectZebDrive(uint16_t drive) {
  constexpr uint16_t lowestHeaderOffset = 0xC00;
  for (;;) {
    const uint16_t result = callDiskEntry(host::diskSelect, drive, nullptr);
    if (result > lowestHeaderOffset) return result;
    const ErrorCode error = mapHostStatus(static_cast<uint16_t>((result << 8) | 1));
    const DeviceAnswer answer =
        reportDeviceError(error, allowRetry, static_cast<uint8_t>(drive), directionRead, noServer);
    if (answer == answerAbort) raiseRecovery(Abort);
    if (answer == answerFail) return 0;
  }
}

void readZebBlock(const ZebDrive& d, uint16_t block, BlockBuffer& buffer) {
  readBlock(d, block, buffer, nullptr);
}

void readZebBlocks(const ZebDrive& d, uint16_t first, uint16_t count, uint8_t* bytes, BlockBuffer& scratch) {
  cache.adopt(d);
  const uint16_t size = d.blockSize();
  for (uint16_t done = 0; done < count;) {
    const auto block = static_cast<uint16_t>(first + done);
    uint8_t* into = bytes + static_cast<uint32_t>(done) * size;
    const uint16_t run = directRun(d, block, static_cast<uint16_t>(count - done), scratch);
    if (run == 0) {
      readThrough(d, block, into, scratch, nullptr);
      ++done;
      continue;
    }
    ErrorCode error = 0;
    if (settleWithDialogue(d, directionRead, error, [&] {
          return transferBlocks(host::diskRead, d, block, run, into);
        }) != Settled::done) {
      // Which block failed is not known: each is read alone, and the first that fails takes
      // the answer just given.
      ErrorCode answered = error;
      for (uint16_t i = 0; i < run; ++i)
        readThrough(d, static_cast<uint16_t>(block + i), into + static_cast<uint32_t>(i) * size, scratch,
                    &answered);
    }
    done = static_cast<uint16_t>(done + run);
  }
}

void writeZebBlock(const ZebDrive& d, uint16_t block, BlockBuffer& buffer) {
  dropSizeIndex();
  // Whatever happens below, what was read of the disk before may no longer hold.
  dropNameIndex();
  ++diskChanges;
  // A block clean-up would write may be the very one that failed, and no dialogue can be held
  // there; the next turn's clean-up does what is left to do.
  if (cleaningUp()) {
    forgetUnwritten(d, block);
    return;
  }
  ErrorCode error = 0;
  // Written back, the bytes of an ignored read would land over entries or data no one has seen.
  if (buffer.holds(d.number, block) && buffer.readIgnored()) {
    settleWithDialogue(d, directionWrite, error, [&] { return buffer.ignoredError(); });
    return;
  }
  forgetBlock(d.number, block, &buffer);
  buffer.setHeld(d.number, block);
  // A write left by Abort never reached the disk.
  struct ForgetUnlessSettled {
    const ZebDrive& drive;
    uint16_t block;
    bool settled = false;
    ~ForgetUnlessSettled() {
      if (!settled) forgetUnwritten(drive, block);
    }
  } unlessSettled{d, block};
  settleWithDialogue(d, directionWrite, error,
                     [&] { return transferBlock(host::diskWrite, d, block, buffer); });
  unlessSettled.settled = true;
  if (uint8_t* cached = cache.slot(d, block); cached != nullptr) {
    std::memcpy(cached, buffer.bytes, d.blockSize());
    cache.valid[block] = true;
  }
}

}  // namespace zebsh
