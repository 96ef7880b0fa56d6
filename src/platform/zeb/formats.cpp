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
      // A 4 MB hard disk of 128-byte sectors and 2 KiB blocks: its directory also decodes with
      // hd-4m's geometry, so only the consistency of its entries tells the two apart.
      format("hd-4m-128", 128, 128, 255, 0, 2048, 1024, 0),
      // The floppies and disks most met on real media. Every named format has a medium size of
      // its own, so a whole image names its format by its size alone.
      format("5in-ss-160k", 512, 8, 40, 1, 1024, 64, 0),
      format("5in-ds-320k", 512, 8, 80, 2, 2048, 64, 0),
      format("5in-ds-400k", 512, 10, 80, 2, 2048, 128, 0),
      format("3in-dd-720k", 512, 9, 160, 2, 2048, 256, 1),
      format("5in-hd-1200k", 512, 30, 80, 0, 4096, 256, 1),
      format("3in-hd-1440k", 512, 18, 160, 2, 4096, 256, 1),
      format("hd-8m", 512, 16, 1000, 2, 4096, 1024, 0),
      format("hd-8m-128", 128, 32, 2048, 6, 4096, 1024, 0),
  };
  return formats;
}

const ZebGeometry* findFormat(const std::string& name) {
  for (const ZebGeometry& g : knownFormats())
    if (g.name == name) return &g;
  return nullptr;
}

}  // namespace zebsh::platform
