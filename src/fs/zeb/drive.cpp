#include "fs/zeb/drive.h"

#include "fs/host_memory.h"

namespace zebsh {

namespace {
constexpr uint16_t allocationVectorBlocks = 16000;

// A drive's parameters are the host's word for its geometry; values that contradict each other
// would make a block transfer, a directory walk or a block map reach outside the layer's buffers.
bool usable(const ZebDrive& d) {
  if (d.blockShift < 3 || d.blockShift > 7 || d.sectorShift > d.blockShift) return false;
  if (d.sectorsPerTrack == 0 || d.highestBlock >= allocationVectorBlocks) return false;
  // The directory is a whole number of blocks, at least one, and leaves room for data.
  const uint32_t entries = static_cast<uint32_t>(d.highestEntry) + 1;
  if (entries % d.entriesPerBlock() != 0) return false;
  const uint16_t directory = d.directoryBlocks();
  if (directory == 0 || directory > d.highestBlock) return false;
  // The allocation bits name the directory's own blocks (as many as two bytes can).
  const uint16_t named = directory < 16 ? directory : 16;
  const uint16_t allocation =
      static_cast<uint16_t>((d.directoryAllocation[0] << 8) | d.directoryAllocation[1]);
  const uint16_t directoryBits = static_cast<uint16_t>(~(0xFFFFu >> named));
  if ((allocation & directoryBits) != directoryBits) return false;
  // Every block of the medium lies on a track the host can be asked for.
  const uint32_t sectors = (static_cast<uint32_t>(d.highestBlock) + 1) * d.sectorsPerBlock();
  if ((sectors - 1) / d.sectorsPerTrack + d.reservedTracks > 0xFFFF) return false;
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
