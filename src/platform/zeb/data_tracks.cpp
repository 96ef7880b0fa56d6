/*
 * Keeps recently used data tracks in memory, so that runs of sectors can be served without reading
 * the image again. Tracks are numbered from base_, and each has a flag per sector telling whether
 * its bytes are valid. A caller tries read first and, where covers agrees, lets fill load whole
 * tracks and serve the run from them. keepRead and keepWritten bring in bytes moved elsewhere, and
 * lastUse decides which track gives way once slots_ are taken.
 */
#include "platform/zeb/data_tracks.h"

#include <algorithm>
#include <cstring>

namespace zebsh::platform {

DataTracks::DataTracks(const ZebGeometry& geometry)
    : base_(geometry.offset),
      first_(geometry.offset + geometry.bytesThroughDirectory()),
      end_(geometry.offset + geometry.geometryBytes()),
      trackBytes_(geometry.trackBytes()),
      sectorSize_(geometry.sectorSize),
      slots_(trackBytes_ == 0 ? 0 : static_cast<std::size_t>(budget / trackBytes_)) {}

// Clips the range to the data area and cuts it at track ends, passing the track number, the offset
// in it, the offset in the caller's buffer and the length. With base_ 0 and tracks of 4096 bytes,
// 1024 bytes at 3584 become (0, 3584, 0, 512) and (1, 0, 512, 512). A visit returning false ends
// the walk.
template <typename Visit>
bool DataTracks::eachTrack(uint64_t fileOffset, uint32_t count, Visit visit) const {
  const uint64_t to = std::min(fileOffset + count, end_);
  for (uint64_t at = std::max(fileOffset, first_); at < to;) {
    const uint64_t number = (at - base_) / trackBytes_;
    const uint64_t within = (at - base_) % trackBytes_;
    const uint64_t length = std::min(trackBytes_ - within, to - at);
    if (!visit(number, within, at - fileOffset, length)) return false;
    at += length;
  }
  return true;
}

DataTracks::Track* DataTracks::find(uint64_t number) {
  for (Track& track : tracks_) {
    if (track.number == number) return &track;
  }
  return nullptr;
}

// A track already held keeps its flags; a new or reused one starts with none set, since its buffer
// may hold another track's bytes. Needs slots_ above 0, and leaves lastUse to the caller.
DataTracks::Track& DataTracks::take(uint64_t number) {
  if (Track* held = find(number)) return *held;
  Track* track = nullptr;
  if (tracks_.size() < slots_) {
    track = &tracks_.emplace_back();
    track->bytes.resize(trackBytes_);
  } else {
    track = &*std::min_element(tracks_.begin(), tracks_.end(),
                               [](const Track& a, const Track& b) { return a.lastUse < b.lastUse; });
  }
  track->number = number;
  track->kept.assign(trackBytes_ / sectorSize_, false);
  return *track;
}

void DataTracks::markKept(Track& track, uint64_t within, uint64_t length) const {
  // Only whole sectors count as kept (runs are whole sectors, so all of them do).
  for (uint64_t s = (within + sectorSize_ - 1) / sectorSize_; (s + 1) * sectorSize_ <= within + length; ++s)
    track.kept[s] = true;
}

void DataTracks::copyIn(Track& track, uint64_t within, const uint8_t* bytes, uint64_t length) const {
  std::memcpy(track.bytes.data() + within, bytes, length);
  markKept(track, within, length);
}

bool DataTracks::covers(const SectorRun& run) const {
  if (slots_ == 0 || run.bytes == 0 || run.fileOffset < first_ || run.fileOffset + run.bytes > end_)
    return false;
  // A run longer than the budget is not kept at all.
  const uint64_t tracks =
      (run.fileOffset + run.bytes - 1 - base_) / trackBytes_ - (run.fileOffset - base_) / trackBytes_;
  // The difference is one less than the number of tracks touched, so a run filling exactly slots_
  // tracks still passes.
  return tracks < slots_;
}

// Expects a run that covers accepted; otherwise the tracks taken could exceed slots_ and find
// below could return null.
bool DataTracks::fill(const SectorRun& run, uint8_t* buffer, const ImageFile& file) {
  const uint64_t first = (run.fileOffset - base_) / trackBytes_;
  const uint64_t last = (run.fileOffset + run.bytes - 1 - base_) / trackBytes_;
  // Reads ahead up to half the slots: with 8 slots, a run on tracks 5 and 6 loads 5 to 8, leaving
  // room for tracks used elsewhere.
  const uint64_t window = std::max<uint64_t>(slots_ / 2, 1);
  const uint64_t end = std::min(std::max(last + 1, first + window), (end_ - base_) / trackBytes_);
  std::vector<ReadPiece> pieces;
  for (uint64_t number = first; number < end; ++number) {
    // Each track taken is the latest used, so the next one taken never gives it away.
    Track& track = take(number);
    track.lastUse = ++uses_;
    pieces.push_back({track.bytes.data(), track.bytes.size()});
  }
  const int64_t got = file.readAt(base_ + first * trackBytes_, pieces);
  // A failed read may have overwritten buffers whose flags still say kept, so everything is
  // dropped.
  if (got < 0) {
    forget();
    return false;
  }
  // A file shorter than its geometry gives a short read, and the rest counts as formatted. With
  // 4096-byte tracks and 6144 bytes read, the first track is full, the second half filled and
  // later ones wholly formattedByte.
  uint64_t left = static_cast<uint64_t>(got);
  for (uint64_t number = first; number < end; ++number) {
    Track& track = *find(number);
    const uint64_t held = std::min(left, trackBytes_);
    std::fill(track.bytes.begin() + static_cast<std::ptrdiff_t>(held), track.bytes.end(), formattedByte);
    markKept(track, 0, trackBytes_);
    left -= held;
  }
  return read(run, buffer);
}

// One missing sector fails the whole run, possibly after earlier tracks were copied, so on false
// the buffer's contents must not be used.
bool DataTracks::read(const SectorRun& run, uint8_t* buffer) {
  if (tracks_.empty() || run.fileOffset < first_ || run.fileOffset + run.bytes > end_) return false;
  return eachTrack(run.fileOffset, run.bytes,
                   [&](uint64_t number, uint64_t within, uint64_t into, uint64_t length) {
                     Track* track = find(number);
                     if (track == nullptr) return false;
                     for (uint64_t s = within / sectorSize_; s * sectorSize_ < within + length; ++s) {
                       if (!track->kept[s]) return false;
                     }
                     std::memcpy(buffer + into, track->bytes.data() + within, length);
                     track->lastUse = ++uses_;
                     return true;
                   });
}

void DataTracks::keepRead(uint64_t fileOffset, const uint8_t* bytes, uint32_t count) {
  if (slots_ == 0) return;
  eachTrack(fileOffset, count, [&](uint64_t number, uint64_t within, uint64_t from, uint64_t length) {
    Track& track = take(number);
    copyIn(track, within, bytes + from, length);
    track.lastUse = ++uses_;
    return true;
  });
}

// Updates tracks already held so that read does not return old bytes, but takes no slot and leaves
// lastUse alone: writing does not push out tracks being read.
void DataTracks::keepWritten(uint64_t fileOffset, const uint8_t* bytes, uint32_t count) {
  if (tracks_.empty()) return;
  eachTrack(fileOffset, count, [&](uint64_t number, uint64_t within, uint64_t from, uint64_t length) {
    if (Track* track = find(number)) copyIn(*track, within, bytes + from, length);
    return true;
  });
}

void DataTracks::forget() {
  tracks_.clear();
  // clear alone would keep the list's own storage allocated.
  tracks_.shrink_to_fit();
}

}  // namespace zebsh::platform
