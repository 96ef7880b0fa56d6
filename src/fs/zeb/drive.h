// fs/zeb/: the ZEB file system on the sectors the host's disk entry gives. It includes shell/,
// host/ and of fs/ the file-access types and the device-error dialogue, never the routing.
//
// The geometry of one ZEB drive, copied out of its DriveParameters when the drive is
// classified. Every ZEB operation works on such a copy, and each open file keeps its own, so
// work on two drives of different formats never mixes their geometries.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr uint16_t maxBlockSize = 16384;
constexpr uint16_t logicalExtentSize = 16384;
constexpr uint16_t recordSize = 128;

struct ZebDrive {
  uint16_t number = 0;  // 0 = A, as the host was asked
  uint16_t sectorsPerTrack = 1;
  uint8_t blockShift = 3;
  uint8_t extentMask = 0;
  uint16_t highestBlock = 0;
  uint16_t highestEntry = 0;
  uint8_t directoryAllocation[2] = {};
  uint16_t reservedTracks = 0;
  uint8_t sectorShift = 0;

  bool operator==(const ZebDrive&) const = default;

  uint16_t blockSize() const { return static_cast<uint16_t>(recordSize << blockShift); }
  uint16_t sectorSize() const { return static_cast<uint16_t>(recordSize << sectorShift); }
  uint8_t sectorsPerBlock() const { return static_cast<uint8_t>(1u << (blockShift - sectorShift)); }
  // From 256 blocks on a block number needs a word, and a block map holds 8 of them.
  bool wideBlockMap() const { return highestBlock >= 256; }
  uint8_t mapSlots() const { return wideBlockMap() ? 8 : 16; }
  uint16_t entriesPerBlock() const { return static_cast<uint16_t>(blockSize() / 32); }
  uint16_t directoryBlocks() const {
    return static_cast<uint16_t>((static_cast<uint32_t>(highestEntry) + 1) / entriesPerBlock());
  }
};

// Copies the DriveParameters found at offset of the host segment. False when the values do not
// describe a medium the layer can work on without overrunning its buffers, its allocation
// vector or a block map: block size 1 to 16 KiB, sectors no larger than blocks, at most 16000
// blocks, a directory of whole blocks (at least one) that fits the medium and whose blocks the
// allocation bits name, every block on a track the host can address, and an extent mask that
// fills exactly one block map.
bool readDriveParameters(uint16_t segment, uint16_t offset, uint16_t drive, ZebDrive& out);

}  // namespace zebsh
