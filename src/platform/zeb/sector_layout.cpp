/*
 * Turns a run of logical sectors into byte ranges of the image. planTransfer checks no bounds
 * itself, so the request must already satisfy requestFits.
 */
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

bool requestFits(const ZebGeometry& geometry, uint16_t track, uint16_t sector, uint32_t count) {
  if (track >= geometry.tracks || sector >= geometry.sectorsPerTrack) return false;
  // With 77 tracks of 26 sectors, track 76 sector 20 is sector 1996 of 2002, so a count of 6 fits
  // and 7 does not.
  const uint64_t first = uint64_t{track} * geometry.sectorsPerTrack + sector;
  return first + count <= uint64_t{geometry.tracks} * geometry.sectorsPerTrack;
}

std::vector<SectorRun> planTransfer(const ZebGeometry& geometry, const std::vector<uint8_t>& skew,
                                    uint16_t track, uint16_t sector, uint32_t count) {
  std::vector<SectorRun> runs;
  const uint64_t first = uint64_t{track} * geometry.sectorsPerTrack + sector;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t logical = first + i;
    const uint64_t trackStart = logical - logical % geometry.sectorsPerTrack;
    // Table entries are 1-based, hence the -1.
    const uint64_t physical = trackStart + skew[logical % geometry.sectorsPerTrack] - 1;
    const uint64_t fileOffset = geometry.offset + physical * geometry.sectorSize;
    const uint32_t bufferOffset = i * geometry.sectorSize;
    // Buffer offsets rise without gaps, so adjacency in the file alone decides a merge.
    if (!runs.empty() && runs.back().fileOffset + runs.back().bytes == fileOffset)
      runs.back().bytes += geometry.sectorSize;
    else
      runs.push_back({fileOffset, bufferOffset, geometry.sectorSize});
  }
  return runs;
}

}  // namespace zebsh::platform
