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

// One attempt at moving the block; 0 or the ErrorCode of the failure. A block whose sectors lie
// beyond the medium or beyond the host's 16-bit track numbers is never asked of the host.
ErrorCode transferBlock(uint16_t function, const ZebDrive& d, uint16_t block, BlockBuffer& buffer) {
  if (block > d.highestBlock) return sectorNotFound;
  const uint32_t first = static_cast<uint32_t>(block) * d.sectorsPerBlock();
  const uint32_t track = first / d.sectorsPerTrack + d.reservedTracks;
  if (track > 0xFFFF) return sectorNotFound;
  host::IoRequest request;
  request.sector = static_cast<uint16_t>(first % d.sectorsPerTrack);
  request.track = static_cast<uint16_t>(track);
  request.drive = static_cast<uint8_t>(d.number);
  request.sectorCount = d.sectorsPerBlock();
  request.buffer = buffer.bytes;
  return mapHostStatus(callDiskEntry(function, d.number, &request));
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
  if (buffer.holds(d.number, block)) return;
  cache.adopt(d);
  const uint16_t size = d.blockSize();
  if (uint8_t* cached = cache.slot(d, block); cached != nullptr && cache.valid[block]) {
    std::memcpy(buffer.bytes, cached, size);
    buffer.setHeld(d.number, block);
    return;
  }
  // The marker names the block even when the user ignores a failed read, so reading the same
  // block again gives the same buffer without asking the disk again.
  buffer.setHeld(d.number, block);
  ErrorCode error = 0;
  if (settleWithDialogue(d, directionRead, error,
                         [&] { return transferBlock(host::diskRead, d, block, buffer); }) != Settled::done) {
    buffer.setReadIgnored(error);
    return;
  }
  if (uint8_t* cached = cache.slot(d, block); cached != nullptr) {
    std::memcpy(cached, buffer.bytes, size);
    cache.valid[block] = true;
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
