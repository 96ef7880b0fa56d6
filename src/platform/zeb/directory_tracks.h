// The tracks of an image that hold its directory, kept in memory once read or written. Every
// operation on a ZEB medium walks its directory, and on large media the shell's own cache holds
// only its start; from here the rest comes without a host read. The first sector read that is
// not kept brings in the whole directory at once: a walk reads all of it. The image checks its faults
// before it looks here, so an injected fault still hits a kept sector, and forgets what is kept
// whenever it sees the file changed or replaced by another process.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/zeb/geometry.h"
#include "platform/zeb/image_file.h"
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

class DirectoryTracks {
 public:
  explicit DirectoryTracks(const ZebGeometry& geometry);

  // Copies the run into the buffer when every sector of it is kept; false otherwise.
  bool read(const SectorRun& run, uint8_t* buffer) const;
  // True when the run lies in the directory's tracks, so that fill() can take it.
  bool covers(const SectorRun& run) const;
  // Reads the directory's tracks from the file (past the end of a short image they read as
  // freshly formatted), keeps them, and copies the run into the buffer. False on a host error;
  // nothing is kept then.
  bool fill(const SectorRun& run, uint8_t* buffer, const ImageFile& file);
  // The bytes of a run as the file now holds them (read, or written by us); the part outside
  // the directory's tracks is not kept.
  void keep(uint64_t fileOffset, const uint8_t* bytes, uint32_t count);
  void forget();

 private:
  // Directories larger than this are read from the file every time.
  static constexpr uint64_t largestKept = 256 * 1024;

  uint64_t start_ = 0;
  uint64_t end_ = 0;  // start_ when nothing is ever kept
  uint32_t sectorSize_ = 128;
  std::vector<uint8_t> bytes_;  // allocated at the first keep
  std::vector<bool> kept_;      // one per sector
};

}  // namespace zebsh::platform
