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

// The runs of a request that fits; skew is the geometry's skewTable().
std::vector<SectorRun> planTransfer(const ZebGeometry& geometry, const std::vector<uint8_t>& skew,
                                    uint16_t track, uint16_t sector, uint32_t count);

}  // namespace zebsh::platform
