// The tracks after the directory that were read last, kept in memory: a batch file on a ZEB
// drive is opened again for every line and its block read again each time, and from here it
// comes without a host read. A track not kept is read with the ones after it, as many as half
// the budget holds, in one host call: files are read block after block, and their blocks mostly
// follow one another. Like the directory's tracks, these are consulted only after the
// image has checked its faults and looked for changes by others, and forgotten whenever the
// image sees the file changed or replaced, reopens it, or a write of ours fails.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/zeb/geometry.h"
#include "platform/zeb/image_file.h"
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

class DataTracks {
 public:
  explicit DataTracks(const ZebGeometry& geometry);

  // Copies the run into the buffer when every sector of it is kept; false otherwise.
  bool read(const SectorRun& run, uint8_t* buffer);
  // True when the run lies in tracks that are kept here, so that fill() can take it (the
  // covers() of a run must hold before its fill()).
  bool covers(const SectorRun& run) const;
  // Reads the tracks of the run and those after it from the file into the kept ones (past the
  // end of a short image they read as freshly formatted) and copies the run into the buffer.
  // False on a host error; nothing read is kept then.
  bool fill(const SectorRun& run, uint8_t* buffer, const ImageFile& file);
  // Bytes just read from the file: their tracks are kept, the least recently used giving way.
  void keepRead(uint64_t fileOffset, const uint8_t* bytes, uint32_t count);
  // Bytes just written by us: tracks already kept take them, no other track is kept for them.
  void keepWritten(uint64_t fileOffset, const uint8_t* bytes, uint32_t count);
  void forget();

 private:
  // All tracks kept together stay within this.
  static constexpr uint64_t budget = 64 * 1024;

  struct Track {
    uint64_t number = 0;  // counted from the geometry's offset
    uint64_t lastUse = 0;
    std::vector<uint8_t> bytes;
    std::vector<bool> kept;  // one per sector
  };

  Track* find(uint64_t number);
  Track& take(uint64_t number);
  // Calls visit(track number, offset within the track, offset within bytes, length) for each
  // track the bytes at fileOffset reach into, from the first kept offset on.
  template <typename Visit>
  bool eachTrack(uint64_t fileOffset, uint32_t count, Visit visit) const;
  void markKept(Track& track, uint64_t within, uint64_t length) const;
  void copyIn(Track& track, uint64_t within, const uint8_t* bytes, uint64_t length) const;

  uint64_t base_ = 0;   // file offset of track 0
  uint64_t first_ = 0;  // file offset of the first track kept here
  uint64_t end_ = 0;    // file offset of the end of the geometry
  uint64_t trackBytes_ = 0;
  uint32_t sectorSize_ = 128;
  std::size_t slots_ = 0;
  uint64_t uses_ = 0;
  std::vector<Track> tracks_;
};

}  // namespace zebsh::platform
