// The geometry of a ZEB medium: how the image file is cut into tracks and sectors, and the
// file-system figures (blocks, directory, extents) that follow from it by the usual rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zebsh::platform {

struct ZebGeometry {
  std::string name;           // format name, or "custom"
  uint16_t sectorSize = 128;  // bytes, 128 << n
  uint16_t sectorsPerTrack = 26;
  uint16_t tracks = 77;
  uint16_t reservedTracks = 2;
  uint16_t blockSize = 1024;  // bytes, 1024 << n, at most 16384
  uint16_t directoryEntries = 64;
  uint16_t skew = 6;    // 0 or 1: no skew
  uint64_t offset = 0;  // byte offset of the file system inside the image

  // Derived by the usual rules. Meaningful only for a geometry that validate() accepts.
  uint16_t highestBlock() const;
  uint16_t highestEntry() const { return static_cast<uint16_t>(directoryEntries - 1); }
  bool wideBlockMap() const { return highestBlock() >= 256; }
  uint8_t extentMask() const;
  uint8_t blockShift() const;            // block = 128 << shift
  uint8_t sectorShift() const;           // sector = 128 << shift
  uint16_t directoryBlocks() const;      // entries x 32 / block size
  uint16_t directoryAllocation() const;  // the two allocation bytes, first byte in the high half
  uint16_t sectorsPerBlock() const { return static_cast<uint16_t>(blockSize / sectorSize); }
  uint64_t trackBytes() const { return uint64_t{sectorsPerTrack} * sectorSize; }
  uint64_t geometryBytes() const { return trackBytes() * tracks; }  // from offset on
  // The reserved tracks and the whole tracks that hold the directory, from offset on: what a
  // formatter writes, and where the data tracks begin (the skew moves sectors only within their
  // track).
  uint64_t bytesThroughDirectory() const {
    const uint64_t sectors = uint64_t{directoryBlocks()} * sectorsPerBlock();
    return (reservedTracks + (sectors + sectorsPerTrack - 1) / sectorsPerTrack) * trackBytes();
  }
  // Logical sector i of a track -> physical sector number (1-based) within that track.
  std::vector<uint8_t> skewTable() const;
  // Empty when the geometry is usable, else a message saying what is wrong.
  std::string validate() const;
  // The 16-byte DriveParameters record the host hands out for this medium.
  void fillDriveParameters(uint8_t* record) const;
};

// Named formats ("8in-sssd", "hd-4m", "5in-dd", ...), each with a medium size no other has.
const std::vector<ZebGeometry>& knownFormats();
const ZebGeometry* findFormat(const std::string& name);

}  // namespace zebsh::platform
