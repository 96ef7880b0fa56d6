#include "platform/zeb/geometry.h"

#include <bit>

#include "host/native_services.h"

namespace zebsh::platform {

namespace {

// The block numbers a medium may use: the shell's allocation vector has one bit for each
// block below this.
constexpr uint32_t maximumBlocks = 16000;
// The shell keeps at most 16 directory blocks' worth of allocation bits and a 16 KiB block buffer.
constexpr uint32_t maximumDirectoryBlocks = 16;
constexpr uint32_t maximumBlockSize = 16384;
constexpr uint32_t logicalExtentBytes = 16384;
// Room for any header or partition table in front of the file system; keeps every position far
// inside the host's signed file offsets.
constexpr uint64_t maximumOffset = uint64_t{1} << 32;

uint32_t blockCount(const ZebGeometry& g) {
  if (g.tracks <= g.reservedTracks || g.blockSize == 0) return 0;
  const uint64_t bytes =
      static_cast<uint64_t>(g.tracks - g.reservedTracks) * g.sectorsPerTrack * g.sectorSize;
  const uint64_t blocks = bytes / g.blockSize;
  return blocks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(blocks);
}

uint8_t shiftAbove128(uint32_t bytes) { return static_cast<uint8_t>(std::countr_zero(bytes) - 7); }

void putWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

uint16_t ZebGeometry::highestBlock() const { return static_cast<uint16_t>(blockCount(*this) - 1); }

uint8_t ZebGeometry::extentMask() const {
  const uint32_t blocksPerEntry = wideBlockMap() ? 8 : 16;
  return static_cast<uint8_t>(blocksPerEntry * blockSize / logicalExtentBytes - 1);
}

uint8_t ZebGeometry::blockShift() const { return shiftAbove128(blockSize); }

uint8_t ZebGeometry::sectorShift() const { return shiftAbove128(sectorSize); }

uint16_t ZebGeometry::directoryBlocks() const {
  return static_cast<uint16_t>(uint32_t{directoryEntries} * 32 / blockSize);
}

uint16_t ZebGeometry::directoryAllocation() const {
  // Block 0 is the most significant bit of the first byte, so the directory's blocks are the
  // top bits of the word.
  return static_cast<uint16_t>(~(0xFFFFu >> directoryBlocks()));
}

std::vector<uint8_t> ZebGeometry::skewTable() const {
  std::vector<uint8_t> table(sectorsPerTrack);
  std::vector<bool> taken(sectorsPerTrack, false);
  const uint32_t factor = skew <= 1 ? 1 : skew;
  for (uint32_t logical = 0; logical < sectorsPerTrack; ++logical) {
    uint32_t place = factor * logical % sectorsPerTrack;
    while (taken[place]) place = (place + 1) % sectorsPerTrack;
    taken[place] = true;
    table[logical] = static_cast<uint8_t>(place + 1);
  }
  return table;
}

std::string ZebGeometry::validate() const {
  if (!std::has_single_bit(sectorSize) || sectorSize < 128)
    return "sector size must be a power of two of at least 128 bytes";
  if (!std::has_single_bit(blockSize) || blockSize < 1024 || blockSize > maximumBlockSize)
    return "block size must be 1024, 2048, 4096, 8192 or 16384 bytes";
  if (sectorSize > blockSize) return "a sector must not be larger than a block";
  if (sectorsPerTrack == 0 || sectorsPerTrack > 255) return "sectors per track must be 1 to 255";
  if (skew >= sectorsPerTrack && skew > 1) return "skew must be smaller than the sectors per track";
  if (tracks <= reservedTracks) return "there must be more tracks than reserved tracks";
  if (offset > maximumOffset) return "offset is too large";
  if (directoryEntries == 0) return "there must be at least one directory entry";
  const uint32_t directoryBytes = uint32_t{directoryEntries} * 32;
  if (directoryBytes % blockSize != 0)
    return "directory entries x 32 must be a whole number of blocks (" + std::to_string(blockSize / 32) +
           " entries per block)";
  if (directoryBytes / blockSize > maximumDirectoryBlocks) return "the directory must fit in 16 blocks";
  const uint32_t blocks = blockCount(*this);
  if (blocks > maximumBlocks)
    return "at most " + std::to_string(maximumBlocks) + " blocks (this geometry has " +
           std::to_string(blocks) + ")";
  if (blocks <= directoryBytes / blockSize) return "no room for data after the directory";
  // Word maps hold 8 blocks an entry, less than one 16 KiB extent of 1 KiB blocks.
  if (blocks > 256 && blockSize == 1024) return "1024-byte blocks allow at most 256 blocks";
  if (uint64_t{blocks} * sectorsPerBlock() > 65536) return "the last block's sector index exceeds 16 bits";
  return {};
}

void ZebGeometry::fillDriveParameters(uint8_t* record) const {
  for (uint16_t i = 0; i < host::driveParametersSize; ++i) record[i] = 0;
  putWord(record + host::dpSectorsPerTrack, sectorsPerTrack);
  record[host::dpBlockShift] = blockShift();
  record[host::dpBlockShift + 1] = static_cast<uint8_t>(blockSize / 128 - 1);  // block mask
  record[host::dpExtentMask] = extentMask();
  putWord(record + host::dpHighestBlock, highestBlock());
  putWord(record + host::dpHighestEntry, highestEntry());
  const uint16_t allocation = directoryAllocation();
  record[host::dpDirAlloc0] = static_cast<uint8_t>(allocation >> 8);
  record[host::dpDirAlloc1] = static_cast<uint8_t>(allocation & 0xFF);
  putWord(record + host::dpCheckSize, static_cast<uint16_t>(directoryEntries / 4));
  putWord(record + host::dpReservedTracks, reservedTracks);
  record[host::dpSectorShift] = sectorShift();
}

}  // namespace zebsh::platform
