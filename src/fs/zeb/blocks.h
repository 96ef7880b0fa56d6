// Whole-block transfers between ZEB media and the layer's block buffers, under the host's disk
// lock, with the directory cache of one drive and the device-error dialogue for every fault.
#pragma once

#include <cstdint>

#include "fs/file_types.h"
#include "fs/zeb/drive.h"

namespace zebsh {

// One block's worth of memory and the marker of the block it holds. The layer keeps a few
// (directory work, the file being read, the file being written); every one of them is told
// when a block it holds is written from another buffer, or when a medium has changed, so the
// marker never names stale content.
class BlockBuffer {
 public:
  // Nothing to run at construction: a buffer in static storage starts zeroed without its 16 KiB
  // being written (or even touched) at start, and joins the list only when it first holds a block.
  constexpr BlockBuffer() = default;
  ~BlockBuffer();
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;

  bool holds(uint16_t drive, uint16_t block) const { return valid_ && drive_ == drive && block_ == block; }
  void setHeld(uint16_t drive, uint16_t block) {
    if (!listed_) join();
    valid_ = true;
    readIgnored_ = false;
    leftOver_ = false;
    drive_ = drive;
    block_ = block;
  }
  // The content no longer matches any block (it is being filled, or a medium changed).
  void forget() { valid_ = false; }
  // The content is left over from other work (another file's block): it matches no block, and
  // a read into the buffer that is ignored leaves zeros rather than those bytes. Cheaper than
  // clearing the buffer when a file is opened, as a read that fails is rare.
  void discard() {
    valid_ = false;
    leftOver_ = true;
  }
  bool leftOver() const { return leftOver_; }
  // The read of the block held failed and the user answered Ignore with that error: the bytes
  // are whatever the buffer held before, not the block's.
  void setReadIgnored(ErrorCode error) {
    readIgnored_ = true;
    ignoredError_ = error;
  }
  bool readIgnored() const { return valid_ && readIgnored_; }
  ErrorCode ignoredError() const { return ignoredError_; }

  uint8_t bytes[maxBlockSize] = {};

 private:
  friend void forgetBlock(uint16_t drive, uint16_t block, const BlockBuffer* except);
  friend void forgetAllBlocks();
  // Puts the buffer on the list that forgetBlock and forgetAllBlocks go through; one that never
  // held a block has nothing they could forget.
  void join();
  bool listed_ = false;
  bool valid_ = false;
  bool readIgnored_ = false;
  bool leftOver_ = false;
  ErrorCode ignoredError_ = 0;
  uint16_t drive_ = 0;
  uint16_t block_ = 0;
  BlockBuffer* next_ = nullptr;
};

// Offset of the drive's DriveHeader in the system data segment. Asks Retry/Abort while the host
// refuses; Abort leaves through the recovery point. 0 when clean-up met the refusal: no
// dialogue, and the drive counts as holding no ZEB medium.
uint16_t selectZebDrive(uint16_t drive);
ErrorCode mapHostStatus(uint16_t result);

// Afterwards buffer holds the block, unless the user answered Ignore to a device error, or
// clean-up met one (then buffer.readIgnored()). A block beyond the medium cannot be read and goes through the
// dialogue as sector not found.
void readZebBlock(const ZebDrive& drive, uint16_t block, BlockBuffer& buffer);
// Reads count blocks from first on, which lie side by side on the disk, straight into bytes (count
// blocks long), in as few disk calls as a request's sector count allows: a file read in large
// pieces costs a disk call per run of blocks instead of one per block, and no copy through a
// block buffer. Device errors go through the same dialogue as readZebBlock's: a failed call is
// asked about once, Retry repeats it, and after Ignore its blocks are read one by one through
// scratch so that only the failing one gives the bytes an ignored read leaves (that failure is
// not asked about again). Blocks that scratch or the directory cache holds, or that the host
// cannot be asked for in one call, are read through scratch as readZebBlock reads them.
void readZebBlocks(const ZebDrive& drive, uint16_t first, uint16_t count, uint8_t* bytes,
                   BlockBuffer& scratch);
// A buffer whose read of that very block was ignored is never written back: the write fails
// with the read's error, through the same dialogue as any failed write. Clean-up writes no
// block: buffers and cache forget it, and the work is left to the next turn's clean-up.
void writeZebBlock(const ZebDrive& drive, uint16_t block, BlockBuffer& buffer);

// Counts the blocks written to ZEB disks and the media changes: while it stands still, every
// block of every ZEB disk holds what it held when it was last read.
uint32_t zebDiskChanges();

// Every buffer holding that block except one loses its marker.
void forgetBlock(uint16_t drive, uint16_t block, const BlockBuffer* except);
// A medium changed: no buffer and no cached directory block is trusted any more.
void forgetAllBlocks();

}  // namespace zebsh
