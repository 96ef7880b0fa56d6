// Where the sectors of a request lie in the image file: tracks follow one another from the file
// system's offset on, and within a track logical sector i sits at the physical place the skew
// table gives. Consecutive places are merged so that unskewed media move in one host call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/zeb/geometry.h"

namespace zebsh::platform {

// What an unwritten place of a medium holds: the formatter's fill byte.
constexpr uint8_t formattedByte = 0xE5;

// One contiguous piece of a transfer: bytes at fileOffset in the image, bufferOffset in the
// caller's buffer.
struct SectorRun {
  uint64_t fileOffset = 0;
  uint32_t bufferOffset = 0;
  uint32_t bytes = 0;
};

// True when count sectors from (track, sector) lie inside the geometry; a request may run on
// across track ends.
bool requestFits(const ZebGeometry& geometry, uint16_t track, uint16_t sector, uint32_t count);

// Calls visit(run) for each run of a request that fits, in the order of the buffer, until visit
// returns false (the result is then false). skew is the geometry's skewTable(), or empty when
// that maps every sector to itself: the whole request is then one run, found without a look at
// each sector.
template <typename Visit>
bool forEachRun(const ZebGeometry& geometry, const std::vector<uint8_t>& skew, uint16_t track,
                uint16_t sector, uint32_t count, Visit visit) {
  const uint64_t first = uint64_t{track} * geometry.sectorsPerTrack + sector;
  if (skew.empty())
    return count == 0 ||
           visit(SectorRun{geometry.offset + first * geometry.sectorSize, 0, count * geometry.sectorSize});
  SectorRun run;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t logical = first + i;
    const uint64_t trackStart = logical - logical % geometry.sectorsPerTrack;
    const uint64_t physical = trackStart + skew[logical % geometry.sectorsPerTrack] - 1;
    const uint64_t fileOffset = geometry.offset + physical * geometry.sectorSize;
    if (run.bytes != 0 && run.fileOffset + run.bytes == fileOffset) {
      run.bytes += geometry.sectorSize;
      continue;
    }
    if (run.bytes != 0 && !visit(run)) return false;
    run = {fileOffset, i * geometry.sectorSize, geometry.sectorSize};
  }
  return run.bytes == 0 || visit(run);
}

// The runs of a request that fits, as forEachRun gives them.
std::vector<SectorRun> planTransfer(const ZebGeometry& geometry, const std::vector<uint8_t>& skew,
                                    uint16_t track, uint16_t sector, uint32_t count);

// The skew table a transfer needs: empty for a geometry whose skew leaves every sector in place.
std::vector<uint8_t> transferSkew(const ZebGeometry& geometry);

}  // namespace zebsh::platform
