/*
 * Works out which blocks of a ZEB drive are in use, as a bitmap with one bit per block.
 * buildAllocation marks the directory's own blocks, then walks the directory and marks what each
 * file entry maps; the free-block search and count read that result. The bitmap is a snapshot, so
 * later directory changes show only after a rebuild or an explicit mark. Walks load blocks into
 * the shared directoryBuffer and replace what it held.
 */
#include "fs/zeb/allocation.h"

#include <cstring>

#include "fs/zeb/directory.h"
#include "fs/zeb/entry.h"
#include "shell/output.h"

namespace zebsh {

void AllocationVector::clear() { std::memset(bits_, 0, sizeof bits_); }

void AllocationVector::markAll() { std::memset(bits_, 0xFF, sizeof bits_); }

// The highest bit of a byte stands for its lowest block: block 10 is byte 1, mask 0x20. A number
// past the vector is reported and dropped, so nothing outside bits_ is written.
void AllocationVector::markBlock(uint16_t block) {
  const uint16_t index = static_cast<uint16_t>(block >> 3);
  if (index >= byteCount) {
    printFormatted("WARNING alu vector exceeded (%d,%d)\n\r", block, index);
    return;
  }
  bits_[index] = static_cast<uint8_t>(bits_[index] | (0x80 >> (block & 7)));
}

bool AllocationVector::isMarked(uint16_t block) const {
  const uint16_t index = static_cast<uint16_t>(block >> 3);
  return index < byteCount && (bits_[index] & (0x80 >> (block & 7))) != 0;
}

// Returns the lowest unmarked block, or 0 for none; 0 can serve so because buildAllocation marks
// block 0 whenever the directory has a block.
uint16_t AllocationVector::findFreeBlock(const ZebDrive& d) const {
  const uint16_t lastByte = static_cast<uint16_t>(d.highestBlock >> 3);
  for (uint16_t i = 0; i <= lastByte && i < byteCount; ++i) {
    if (bits_[i] == 0xFF) continue;
    uint16_t j = 0;
    while (bits_[i] & (0x80 >> j)) ++j;
    const uint16_t candidate = static_cast<uint16_t>(i * 8 + j);
    // The last byte can hold bits past the drive's end: with highestBlock 242, byte 30 covers 240
    // to 247, so a first clear bit at 245 means full.
    return candidate > d.highestBlock ? 0 : candidate;
  }
  return 0;
}

uint16_t AllocationVector::countFreeBlocks(const ZebDrive& d) const {
  uint16_t free = 0;
  for (uint16_t block = 0; block <= d.highestBlock; ++block) {
    if (!isMarked(block)) ++free;
  }
  return free;
}

// Slots holding 0 are unused and skipped. With marks null the blocks are only counted, and a block
// named in two slots counts twice.
uint16_t markEntryBlocks(const uint8_t* entry, const ZebDrive& d, AllocationVector* marks) {
  uint16_t count = 0;
  for (uint8_t slot = 0; slot < d.mapSlots(); ++slot) {
    const uint16_t block = mapBlock(entry, d, slot);
    if (block == 0) continue;
    if (marks != nullptr) marks->markBlock(block);
    ++count;
  }
  return count;
}

namespace {

// Calls visit(entry) for every entry of a file of any user, in directory order. False when the
// read of a directory block was ignored: its entries are then not the directory's.
template <typename Visit>
bool forEveryFileEntry(const ZebDrive& d, Visit visit) {
  const uint16_t size = d.blockSize();
  const uint16_t directory = d.directoryBlocks();
  bool complete = true;
  for (uint16_t block = 0; block < directory; ++block) {
    readZebBlock(d, block, directoryBuffer());
    if (directoryBuffer().readIgnored()) complete = false;
    for (uint16_t offset = 0; offset < size; offset = static_cast<uint16_t>(offset + entrySize)) {
      // The pointer leads into the shared buffer, so visit must finish with the entry before
      // another directory block is read.
      const uint8_t* entry = directoryBuffer().bytes + offset;
      if (entry[entryUser] < firstNonFileUser) visit(entry);
    }
  }
  return complete;
}

// A block belongs to the directory by the block count or by the drive's 16-bit map, where block 9
// is byte 1, mask 0x40. The test against 16 keeps the index within those two bytes.
bool namedAsDirectory(const ZebDrive& d, uint16_t block) {
  if (block < d.directoryBlocks()) return true;
  return block < 16 && (d.directoryAllocation[block >> 3] & (0x80 >> (block & 7))) != 0;
}

}  // namespace

void buildAllocation(const ZebDrive& d, AllocationVector& vector) {
  vector.clear();
  for (uint16_t block = 0; block < 16; ++block) {
    if (namedAsDirectory(d, block)) vector.markBlock(block);
  }
  // Parameters that name too few directory blocks must never let a file take one.
  const uint16_t directory = d.directoryBlocks();
  // This matters for directory blocks from 16 up, which the loop above does not reach.
  for (uint16_t block = 0; block < directory; ++block) vector.markBlock(block);
  const bool complete =
      forEveryFileEntry(d, [&](const uint8_t* entry) { markEntryBlocks(entry, d, &vector); });
  // A directory block that could not be read may name any block: none counts as free.
  if (!complete) vector.markAll();
}

// True only when exactly one slot among all users' file entries names the block. Block 0,
// directory blocks, numbers past the end and an incomplete walk all give false, since sole
// ownership is then not established.
bool soleDataBlock(const ZebDrive& d, uint16_t block) {
  if (block == 0 || block > d.highestBlock || namedAsDirectory(d, block)) return false;
  uint32_t claims = 0;
  const bool complete = forEveryFileEntry(d, [&](const uint8_t* entry) {
    for (uint8_t slot = 0; slot < d.mapSlots(); ++slot) {
      if (mapBlock(entry, d, slot) == block) ++claims;
    }
  });
  return complete && claims == 1;
}

}  // namespace zebsh
