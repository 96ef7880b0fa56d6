// zeb/: ZEB disk images under ZEB drives, sector by sector. It includes base/ and host/ alone.
//
// A ZEB medium on the host: a raw disk-image file read and written in whole physical sectors.
// This is the block-device seam under ZEB drives: it knows geometry, skew and the image file,
// and nothing of the file system on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/zeb/drive_option.h"
#include "platform/zeb/geometry.h"

namespace zebsh::platform {

// PC BIOS disk statuses (AH of a failed transfer).
constexpr uint8_t biosNotReady = 0x80;
constexpr uint8_t biosSeekError = 0x40;
constexpr uint8_t biosDataError = 0x10;
constexpr uint8_t biosSectorNotFound = 0x04;
constexpr uint8_t biosWriteProtected = 0x03;

// Results of the disk entry, in the host's AX convention.
constexpr uint16_t statusOk = 0x0000;
inline uint16_t statusError(uint8_t biosStatus) { return static_cast<uint16_t>((biosStatus << 8) | 1); }
constexpr uint16_t statusWriteProtected = 0x0002;
constexpr uint16_t statusGeneralFailure = 0x00FF;

class ZebDiskImage {
 public:
  explicit ZebDiskImage(ZebDriveOptions options);
  ~ZebDiskImage();
  ZebDiskImage(const ZebDiskImage&) = delete;
  ZebDiskImage& operator=(const ZebDiskImage&) = delete;

  const ZebGeometry& geometry() const;
  // Opens the image at start-up. A writable mount takes an exclusive lock on the image file, so
  // that no other zebsh mounts it writable at the same time: when another holds it, the result is
  // the message to show (the mount is refused: the drive answers not ready), else empty. A missing
  // image is no error here; the drive is simply not ready until the file appears.
  std::string mount();
  // Checks the image, re-opening it when it appeared or was replaced. 0 on success, else the PC BIOS
  // status to report (80h drive not ready when the image is missing). Sets mediaChanged() when the
  // file was replaced or changed by another process since the last select; our own writes do not
  // count. A replaced image whose lock is held elsewhere is served read-only (see lockMessage()).
  uint8_t select();
  bool mediaChanged() const;
  void clearMediaChanged();
  // False when writes answer write-protected: mounted ro, or the image file is not writable.
  bool writable() const;
  // Whole physical sectors, several per call, across track ends; tracks are absolute (reserved
  // tracks included) and logical sector numbers (0-based within the track) are mapped through
  // the skew. Returns an AX-convention status: 04h sector not found for a request beyond the
  // geometry, 80h when the image is missing, write-protected, general failure on a host I/O error.
  // A read of an image another process changed since the last select answers 80h not ready
  // (and the next select reports the change). Without the lock, a select waits for the image to
  // have been still for a moment first, so that no change within one time-stamp tick goes unseen.
  uint16_t read(uint16_t track, uint16_t sector, uint8_t count, uint8_t* buffer);
  uint16_t write(uint16_t track, uint16_t sector, uint8_t count, const uint8_t* buffer);
  // Non-empty when another process holds the image writable (the message to show).
  const std::string& lockMessage() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A time stamp as a ZEB directory stores it: day 1 is 1 January 1978, hour and minute in BCD.
struct ZebStamp {
  uint16_t day = 0;
  uint8_t hourBcd = 0;
  uint8_t minuteBcd = 0;
};

// The host's local time now, as a ZEB stamp.
ZebStamp zebStampNow();

// A freshly formatted image: reserved tracks and directory all E5h, an optional directory label
// (stamped with labelStamp) in the first entry, stamp entries 21h in every fourth place unless
// noStamps. Writes the whole medium (bytes before the offset included), the data area E5h as
// well, so that the image's size tells its geometry. Refuses to overwrite an existing file. Empty string on
// success, else the error message.
std::string makeImage(const std::string& path, const ZebGeometry& geometry, const std::string& label,
                      bool noStamps, ZebStamp labelStamp = zebStampNow());

}  // namespace zebsh::platform
