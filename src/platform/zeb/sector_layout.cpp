/*
 * Checks sector requests against a disk geometry, collects their runs in a list and reduces a skew
 * table that changes nothing to an empty one.
 */
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

bool requestFits(const ZebGeometry& geometry, uint16_t track, uint16_t sector, uint32_t count) {
  // Sectors count from 0 here. Without the sector test, one past the track's end would pass as a
  // sector of the next track.
  if (track >= geometry.tracks || sector >= geometry.sectorsPerTrack) return false;
  const uint64_t first = uint64_t{track} * geometry.sectorsPerTrack + sector;
  // A request may cross tracks but not the disk's end: with 40 tracks of 9 sectors, track 39
  // sector 8 is number 359, so a count of 1 fits and 2 does not.
  return first + count <= uint64_t{geometry.tracks} * geometry.sectorsPerTrack;
}

std::vector<SectorRun> planTransfer(const ZebGeometry& geometry, const std::vector<uint8_t>& skew,
                                    uint16_t track, uint16_t sector, uint32_t count) {
  std::vector<SectorRun> runs;
  forEachRun(geometry, skew, track, sector, count, [&](const SectorRun& run) {
    runs.push_back(run);
    return true;
  });
  return runs;
}

std::vector<uint8_t> transferSkew(const ZebGeometry& geometry) {
  std::vector<uint8_t> skew = geometry.skewTable();
  for (std::size_t i = 0; i < skew.size(); ++i) {
    // Table entries count from 1, so 1, 2, 3 and so on is the order without skew.
    if (skew[i] != i + 1) return skew;
  }
  return {};
}

}  // namespace zebsh::platform
