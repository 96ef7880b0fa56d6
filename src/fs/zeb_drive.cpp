/*
 * Copies a drive's parameter record from host memory into a local ZebDrive and hands it over only
 * if its numbers agree with one another. A refused record returns false and leaves the caller's
 * ZebDrive untouched.
 */
#include "fs/zeb_drive.h"

#include "fs/host_memory.h"

namespace zebsh {

namespace {
constexpr uint16_t allocationVectorBlocks = 16000;

bool usable(const ZebDrive& d) {
  if (d.blockShift < 3 || d.blockShift > 7 || d.sectorShift > d.blockShift) return false;
  if (d.sectorsPerTrack == 0 || d.highestBlock >= allocationVectorBlocks) return false;
  const uint16_t directory = d.directoryBlocks();
  // Blocks count from 0, so a directory no larger than highestBlock leaves at least one block for
  // data.
  if (directory == 0 || directory > d.highestBlock) return false;
  // The map slots of one entry must cover exactly the extents its mask allows: mask 1 means two
  // logical extents, so slots times block size must equal twice logicalExtentSize.
  return (static_cast<uint32_t>(d.extentMask) + 1) * logicalExtentSize ==
         static_cast<uint32_t>(d.mapSlots()) * d.blockSize();
}
}  // namespace

bool readDriveParameters(uint16_t segment, uint16_t offset, uint16_t drive, ZebDrive& out) {
  using host::dpBlockShift, host::dpDirAlloc0, host::dpDirAlloc1, host::dpExtentMask;
  HostMemory memory(segment);
  ZebDrive d;
  d.number = drive;
  d.sectorsPerTrack = memory.word(offset);
  d.blockShift = memory.byte(static_cast<uint16_t>(offset + dpBlockShift));
  d.extentMask = memory.byte(static_cast<uint16_t>(offset + dpExtentMask));
  d.highestBlock = memory.word(static_cast<uint16_t>(offset + host::dpHighestBlock));
  d.highestEntry = memory.word(static_cast<uint16_t>(offset + host::dpHighestEntry));
  d.directoryAllocation[0] = memory.byte(static_cast<uint16_t>(offset + dpDirAlloc0));
  d.directoryAllocation[1] = memory.byte(static_cast<uint16_t>(offset + dpDirAlloc1));
  d.reservedTracks = memory.word(static_cast<uint16_t>(offset + host::dpReservedTracks));
  d.sectorShift = memory.byte(static_cast<uint16_t>(offset + host::dpSectorShift));
  if (!usable(d)) return false;
  out = d;
  return true;
}

}  // namespace zebsh
