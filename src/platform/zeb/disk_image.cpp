#include "platform/zeb/disk_image.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/zeb/data_tracks.h"
#include "platform/zeb/directory_tracks.h"
#include "platform/zeb/image_file.h"
#include "platform/zeb/image_watch.h"
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

namespace {

constexpr auto settleStep = std::chrono::milliseconds(10);
constexpr int maxSettleWaits = 100;
constexpr auto stillFor = std::chrono::milliseconds(50);

bool recentlyModified(const FileIdentity& identity) {
  const auto modified =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(identity.mtimeSeconds) + std::chrono::nanoseconds(identity.mtimeNanoseconds)));
  const auto age = std::chrono::system_clock::now() - modified;
  return age < stillFor && age > -stillFor;
}

}  // namespace

struct ZebDiskImage::Impl {
  explicit Impl(ZebDriveOptions o)
      : options(std::move(o)), skew(transferSkew(options.geometry)), watch(options.imagePath) {}

  ZebDriveOptions options;
  std::vector<uint8_t> skew;  // empty for a medium without skew
  // What the file holds there, as we last saw it.
  DirectoryTracks directory{options.geometry};
  DataTracks data{options.geometry};
  ImageFile file;
  ImageWatch watch;  // tells when a look at the image is due
  bool lockHeld = false;
  bool refused = false;  // the mount found the image locked elsewhere: the drive stays not ready
  bool changed = false;
  // The file as we last saw it at select (or at the first of our writes after it), so that
  // only changes by others differ from it.
  std::optional<FileIdentity> known;
  // We wrote since known was taken, and the size our writes gave the file. Only the holder of
  // the lock writes, so the next look takes the file at the path, when it is the same file of
  // that size, for what our writes made of it: without a look after each write, a write by a
  // program that ignores the lock, made between two of ours, goes unseen.
  bool ownWrites = false;
  uint64_t ownSize = 0;
  std::string lockMessage;

  // Opens the file at the path; false when there is none we can read.
  bool open() {
    std::string error;
    const auto access =
        options.readOnly ? ImageFile::Access::readOnly : ImageFile::Access::readWriteOrReadOnly;
    forgetKept();
    file = ImageFile::open(options.imagePath, access, error);
    lockHeld = false;
    lockMessage.clear();
    if (!file.isOpen()) return false;
    if (file.writable()) {
      std::string reason;
      lockHeld = file.tryLockExclusive(reason);
      if (!lockHeld)
        lockMessage = "ZEB image " + options.imagePath + " cannot be mounted writable: " + reason;
    }
    return true;
  }

  void forgetKept() {
    directory.forget();
    data.forget();
    straightEnd = noStraightRead;
  }

  // Where the last read straight from the file ended. A reader that asks for runs of several
  // blocks has its blocks read straight into its buffer: what it reads is its own, and keeping
  // it here would cost a copy for nothing. The single block that follows such a read (the end of
  // its file, or the start of the next) is read straight as well: reading ahead from there would
  // read what the next run reads again.
  static constexpr uint64_t noStraightRead = ~uint64_t{0};
  uint64_t straightEnd = noStraightRead;

  bool readStraight(const SectorRun& run) const {
    const uint32_t block = options.geometry.blockSize;
    return run.bytes > block || (run.bytes == block && run.fileOffset == straightEnd);
  }

  // The file at the path is known as it is now.
  void know(const std::optional<FileIdentity>& now) {
    known = now;
    ownWrites = false;
  }

  // After writes of ours, the look takes the file at the path for what they made of it.
  void takeOwnWrites(const FileIdentity& atPath) {
    if (ownWrites && known && atPath.sameFile(*known) && atPath.size == ownSize) known = atPath;
    ownWrites = false;
  }

  bool canWrite() const { return file.writable() && lockHeld; }

  // Another process wrote to the image since we last looked (at the last select, or after our
  // own last write): a notice came, or without notices the file's identity moved.
  bool changedByOthers() { return watch.watching() ? !watch.quiet() : known != file.identity(); }

  // Modification times are coarse: writes of another process within one tick share a time, so
  // a look taken between two of them would never see the second. Without our lock (a read-only
  // mount) others may be writing: a look counts only once the image has been still for longer
  // than a tick, or after a second of waiting for that.
  std::optional<FileIdentity> settledIdentity() const {
    std::optional<FileIdentity> now = file.identity();
    for (int waits = 0; !lockHeld && now && recentlyModified(*now) && waits < maxSettleWaits; ++waits) {
      std::this_thread::sleep_for(settleStep);
      now = file.identity();
    }
    return now;
  }

  // Takes one attempt from the first fault that covers a sector of the request.
  std::optional<uint8_t> takeFault(bool writing, uint16_t track, uint16_t sector, uint8_t count) {
    const uint64_t first = uint64_t{track} * options.geometry.sectorsPerTrack + sector;
    for (SectorFault& fault : options.faults) {
      if (fault.attempts == 0 || !(fault.bothWays || fault.onWrite == writing)) continue;
      const uint64_t at = uint64_t{fault.track} * options.geometry.sectorsPerTrack + fault.sector;
      if (at < first || at >= first + count) continue;
      if (fault.attempts > 0) --fault.attempts;
      return fault.status;
    }
    return std::nullopt;
  }

  // The checks every transfer starts with; a status when the request cannot go ahead.
  std::optional<uint16_t> refuse(bool writing, uint16_t track, uint16_t sector, uint8_t count) {
    if (refused || !file.isOpen()) return statusError(biosNotReady);
    if (writing && !canWrite()) return statusWriteProtected;
    if (!requestFits(options.geometry, track, sector, count)) return statusError(biosSectorNotFound);
    if (const auto status = takeFault(writing, track, sector, count)) return statusError(*status);
    return std::nullopt;
  }
};

ZebDiskImage::ZebDiskImage(ZebDriveOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

ZebDiskImage::~ZebDiskImage() = default;

const ZebGeometry& ZebDiskImage::geometry() const { return impl_->options.geometry; }

std::string ZebDiskImage::mount() {
  Impl& d = *impl_;
  d.refused = false;
  d.lockMessage.clear();
  if (!d.open()) return {};
  if (d.file.writable() && !d.lockHeld) {
    d.file.close();
    d.refused = true;
    return d.lockMessage;
  }
  d.know(d.file.identity());
  return {};
}

uint8_t ZebDiskImage::select() {
  Impl& d = *impl_;
  if (d.refused) return biosNotReady;
  // No notice since the last look: the file we hold is still the one at the path, as we saw it.
  if (d.file.isOpen() && d.watch.quiet()) return 0;
  // Without our lock nothing but others writes the file: a notice of bytes written is a change
  // even within one tick of the file's time. With it, the look alone tells, as ever.
  const bool noticedChange = d.watch.prepareLook() && !d.lockHeld;
  const std::optional<FileIdentity> atPath = pathIdentity(d.options.imagePath);
  if (!atPath) {
    d.file.close();  // gone: let go of it (and of its lock) until a file appears again
    d.forgetKept();
    d.know(std::nullopt);
    return biosNotReady;
  }
  d.takeOwnWrites(*atPath);
  // The file we hold, as we last saw it, still at the path: nothing to look at further, unless
  // others may write it and its time is too recent to tell a later change by.
  if (d.file.isOpen() && !noticedChange && d.known == atPath && (d.lockHeld || !recentlyModified(*atPath)))
    return 0;
  const std::optional<FileIdentity> held = d.file.identity();
  if (!held || !held->sameFile(*atPath)) {
    if (!d.open()) return biosNotReady;
  }
  const std::optional<FileIdentity> now = d.settledIdentity();
  if (!now) return biosNotReady;
  if (d.known != now || noticedChange) {
    d.changed = true;
    d.forgetKept();
  }
  d.know(now);
  return 0;
}

bool ZebDiskImage::mediaChanged() const { return impl_->changed; }

void ZebDiskImage::clearMediaChanged() { impl_->changed = false; }

bool ZebDiskImage::writable() const { return !impl_->refused && impl_->canWrite(); }

uint16_t ZebDiskImage::read(uint16_t track, uint16_t sector, uint8_t count, uint8_t* buffer) {
  Impl& d = *impl_;
  if (const auto refusal = d.refuse(false, track, sector, count)) return *refusal;
  // What the shell knows of the medium (its directory, the blocks of the files it has open) no
  // longer holds: read on, it would be handed other files' bytes as its own. Like a floppy
  // changed in the drive, the medium is not ready until a select has told the shell of it.
  // While this mount holds the image's lock no other zebsh can write it, and the look is saved.
  if (!d.lockHeld && d.changedByOthers()) {
    d.changed = true;
    return statusError(biosNotReady);
  }
  const bool read = forEachRun(d.options.geometry, d.skew, track, sector, count, [&](const SectorRun& run) {
    uint8_t* into = buffer + run.bufferOffset;
    if (d.directory.read(run, into) || d.data.read(run, into)) return true;
    if (d.directory.covers(run)) return d.directory.fill(run, into, d.file);
    const bool straight = d.readStraight(run);
    if (!straight && d.data.covers(run)) return d.data.fill(run, into, d.file);
    const int64_t got = d.file.readAt(run.fileOffset, into, run.bytes);
    if (got < 0) return false;
    // Beyond the end of a short image the medium reads as freshly formatted.
    std::fill(into + got, into + run.bytes, formattedByte);
    if (straight) {
      d.straightEnd = run.fileOffset + run.bytes;
      return true;
    }
    d.directory.keep(run.fileOffset, into, run.bytes);
    d.data.keepRead(run.fileOffset, into, run.bytes);
    return true;
  });
  return read ? statusOk : statusGeneralFailure;
}

uint16_t ZebDiskImage::write(uint16_t track, uint16_t sector, uint8_t count, const uint8_t* buffer) {
  Impl& d = *impl_;
  if (const auto refusal = d.refuse(true, track, sector, count)) return *refusal;
  // The first write after a look sees whether someone else wrote since; the writes after it
  // follow ours, and the file's size is what they made it.
  if (!d.ownWrites) {
    const std::optional<FileIdentity> before = d.file.identity();
    if (!before) return statusGeneralFailure;
    if (d.known != before) {  // someone else wrote since we last looked
      d.changed = true;
      d.forgetKept();
    }
    d.known = before;
    d.ownSize = before->size;
  }
  // In the order of the file, so that a short image grows without holes: what lies between its
  // end and each new sector is written as formatted first, and only that.
  std::vector<SectorRun> runs = planTransfer(d.options.geometry, d.skew, track, sector, count);
  std::sort(runs.begin(), runs.end(),
            [](const SectorRun& a, const SectorRun& b) { return a.fileOffset < b.fileOffset; });
  uint64_t end = d.ownSize;
  bool ok = true;
  for (const SectorRun& run : runs) {
    ok = (run.fileOffset <= end || d.file.fill(end, run.fileOffset - end, formattedByte)) &&
         d.file.writeAt(run.fileOffset, buffer + run.bufferOffset, run.bytes);
    if (!ok) break;
    end = std::max(end, run.fileOffset + run.bytes);
    d.directory.keep(run.fileOffset, buffer + run.bufferOffset, run.bytes);
    d.data.keepWritten(run.fileOffset, buffer + run.bufferOffset, run.bytes);
  }
  if (!ok) {
    d.forgetKept();  // what the file holds where the write stopped is not known
    d.know(d.file.identity());
    return statusGeneralFailure;
  }
  d.ownWrites = true;
  d.ownSize = end;
  return statusOk;
}

const std::string& ZebDiskImage::lockMessage() const { return impl_->lockMessage; }

}  // namespace zebsh::platform
