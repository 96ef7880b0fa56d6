/*
 * Holds the directory's byte range of the image in one buffer with a flag per sector. fill() loads
 * the whole range at once, keep() lays single transfers over it, and read() serves a run only when
 * its sectors are flagged. An empty buffer means nothing is kept, the state forget() restores.
 */
#include "platform/zeb/directory_tracks.h"

#include <algorithm>
#include <cstring>

namespace zebsh::platform {

DirectoryTracks::DirectoryTracks(const ZebGeometry& geometry) : sectorSize_(geometry.sectorSize) {
  start_ = geometry.offset + uint64_t{geometry.reservedTracks} * geometry.trackBytes();
  const uint64_t length = geometry.offset + geometry.bytesThroughDirectory() - start_;
  // An empty range turns keeping off: covers() is then false and keep() returns early. A directory
  // of 300 KiB, over the 256 KiB limit, ends up so.
  end_ = (length == 0 || length > largestKept) ? start_ : start_ + length;
}

bool DirectoryTracks::read(const SectorRun& run, uint8_t* buffer) const {
  if (bytes_.empty() || run.fileOffset < start_ || run.fileOffset + run.bytes > end_) return false;
  // With 128-byte sectors, a run of 256 bytes starting 384 past start_ needs flags 3 and 4.
  const uint64_t first = (run.fileOffset - start_) / sectorSize_;
  const uint64_t count = (run.bytes + sectorSize_ - 1) / sectorSize_;
  for (uint64_t s = first; s < first + count; ++s) {
    if (!kept_[s]) return false;
  }
  std::memcpy(buffer, bytes_.data() + (run.fileOffset - start_), run.bytes);
  return true;
}

bool DirectoryTracks::covers(const SectorRun& run) const {
  return run.fileOffset >= start_ && run.fileOffset + run.bytes <= end_ && run.bytes > 0;
}

bool DirectoryTracks::fill(const SectorRun& run, uint8_t* buffer, const ImageFile& file) {
  bytes_.resize(end_ - start_);
  const int64_t got = file.readAt(start_, bytes_.data(), bytes_.size());
  if (got < 0) {
    forget();
    return false;
  }
  std::fill(bytes_.begin() + got, bytes_.end(), formattedByte);
  kept_.assign((end_ - start_) / sectorSize_, true);
  // Succeeds only for a run that covers() accepts, since read() checks the range again.
  return read(run, buffer);
}

void DirectoryTracks::keep(uint64_t fileOffset, const uint8_t* bytes, uint32_t count) {
  const uint64_t from = std::max(fileOffset, start_);
  const uint64_t to = std::min(fileOffset + count, end_);
  if (from >= to) return;
  if (bytes_.empty()) {
    bytes_.resize(end_ - start_);
    // Flags start false, so the zeros around the copied bytes are never served.
    kept_.assign((end_ - start_) / sectorSize_, false);
  }
  std::memcpy(bytes_.data() + (from - start_), bytes + (from - fileOffset), to - from);
  // Only whole sectors count as kept (runs are whole sectors, so all of them do).
  for (uint64_t s = (from - start_ + sectorSize_ - 1) / sectorSize_; (s + 1) * sectorSize_ <= to - start_;
       ++s)
    kept_[s] = true;
}

void DirectoryTracks::forget() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  kept_.clear();
}

}  // namespace zebsh::platform
