#include "platform/zeb/geometry.h"

namespace zebsh::platform {

namespace {

ZebGeometry format(const char* name, uint16_t sectorSize, uint16_t sectorsPerTrack, uint16_t tracks,
                   uint16_t reservedTracks, uint16_t blockSize, uint16_t directoryEntries, uint16_t skew) {
  ZebGeometry g;
  g.name = name;
  g.sectorSize = sectorSize;
  g.sectorsPerTrack = sectorsPerTrack;
  g.tracks = tracks;
  g.reservedTracks = reservedTracks;
  g.blockSize = blockSize;
  g.directoryEntries = directoryEntries;
  g.skew = skew;
  return g;
}

}  // namespace

const std::vector<ZebGeometry>& knownFormats() {
  static const std::vector<ZebGeometry> formats = {
      // The 8-inch single-sided single-density floppy, the classic interchange medium.
      format("8in-sssd", 128, 26, 77, 2, 1024, 64, 6),
      // A 4 MiB hard disk: word block maps, and a directory larger than the shell's cache.
      format("hd-4m", 512, 32, 256, 0, 4096, 1024, 0),
      // A double-density floppy with 512-byte sectors.
      format("5in-dd", 512, 9, 80, 2, 2048, 128, 0),
  };
  return formats;
}

const ZebGeometry* findFormat(const std::string& name) {
  for (const ZebGeometry& g : knownFormats())
    if (g.name == name) return &g;
  return nullptr;
}

}  // namespace zebsh::platform
