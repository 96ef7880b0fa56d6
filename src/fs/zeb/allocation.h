// The allocation vector: one bit per block (most significant bit first), set when the block is
// in use. The file being written takes its new blocks from it.
#pragma once

#include <cstdint>

#include "fs/zeb/drive.h"

namespace zebsh {

class AllocationVector {
 public:
  static constexpr uint16_t byteCount = 2000;  // blocks 0 to 15999

  void clear();
  void markAll();
  // A block number the vector cannot hold is reported with the warning line and left alone.
  void markBlock(uint16_t block);
  bool isMarked(uint16_t block) const;
  // The first clear block up to the medium's highest, or 0 when there is none (block 0 always
  // belongs to the directory, so it never stands for a free block).
  uint16_t findFreeBlock(const ZebDrive& drive) const;
  uint16_t countFreeBlocks(const ZebDrive& drive) const;

 private:
  uint8_t bits_[byteCount] = {};
};

// The number of blocks the entry's map names; each is marked in marks when one is given.
uint16_t markEntryBlocks(const uint8_t* entry, const ZebDrive& drive, AllocationVector* marks);

// The vector of the whole medium: the directory's blocks (those the drive parameters name and
// every block the directory really takes) and every block of every file of any user. When the
// read of a directory block was ignored, every block counts as in use.
void buildAllocation(const ZebDrive& drive, AllocationVector& vector);

// True when the block is a data block of the medium (after the directory, within the highest
// block) and exactly one block-map slot of all the directory's file entries names it (false
// too when a directory block could not be read).
bool soleDataBlock(const ZebDrive& drive, uint16_t block);

}  // namespace zebsh
