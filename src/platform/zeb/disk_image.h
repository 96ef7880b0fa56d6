// A ZEB medium on the host: a raw disk-image file read and written in whole physical sectors.
// This is the block-device seam under ZEB drives: it knows geometry, skew and the image file,
// and nothing of the file system on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zebsh::platform {

struct ZebGeometry {
  std::string name;                 // format name, or "custom"
  uint16_t sectorSize = 128;        // bytes, 128 << n
  uint16_t sectorsPerTrack = 26;
  uint16_t tracks = 77;
  uint16_t reservedTracks = 2;
  uint16_t blockSize = 1024;        // bytes, 1024 << n, at most 16384
  uint16_t directoryEntries = 64;
  uint16_t skew = 6;                // 0 or 1: no skew
  uint64_t offset = 0;              // byte offset of the file system inside the image

  // Derived by the usual rules.
  uint16_t highestBlock() const;
  uint16_t highestEntry() const { return static_cast<uint16_t>(directoryEntries - 1); }
  bool wideBlockMap() const { return highestBlock() >= 256; }
  uint8_t extentMask() const;
  uint8_t blockShift() const;   // block = 128 << shift
  uint8_t sectorShift() const;  // sector = 128 << shift
  uint16_t directoryAllocation() const;  // the two allocation bytes, first byte in the high half
  // Logical sector i of a track -> physical sector number (1-based) within that track.
  std::vector<uint8_t> skewTable() const;
  // Empty when the geometry is usable, else a message saying what is wrong.
  std::string validate() const;
};

// Named formats ("8in-sssd", "hd-4m", "5in-dd", ...).
const std::vector<ZebGeometry>& knownFormats();
const ZebGeometry* findFormat(const std::string& name);

// A failing-sector rule for testing the device-error dialogue.
struct SectorFault {
  uint16_t track = 0;
  uint16_t sector = 0;     // logical sector within the track (0-based)
  uint8_t status = 0x10;   // PC BIOS status to give (AH), or 0x100 marker: see hostStatus
  bool onWrite = false;    // fault on writes (else on reads)
  int attempts = -1;       // how many attempts fail; -1 for ever
};

struct ZebDriveOptions {
  std::string imagePath;
  ZebGeometry geometry;
  bool readOnly = false;
  std::vector<SectorFault> faults;
};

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
  // Opens (or re-opens) the image. 0 on success, else the PC BIOS status to report for select
  // (80h drive not ready when the image is missing). Sets mediaChanged() when the file was
  // replaced or changed by another process since the last select. Takes the writer lock when
  // the image is writable; a lock held elsewhere makes the drive read-only... see lockMessage().
  uint8_t select();
  bool mediaChanged() const;
  void clearMediaChanged();
  // Whole physical sectors, several per call, across track ends; logical sector numbers
  // (0-based within the track) are mapped through the skew. Returns an AX-convention status.
  uint16_t read(uint16_t track, uint16_t sector, uint8_t count, uint8_t* buffer);
  uint16_t write(uint16_t track, uint16_t sector, uint8_t count, const uint8_t* buffer);
  // Non-empty when another host holds the image writable (the message to show).
  const std::string& lockMessage() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A freshly formatted image: directory all E5h, an optional label, stamp entries in every fourth
// place unless noStamps. Refuses to overwrite an existing file. Empty string on success, else
// the error message.
std::string makeImage(const std::string& path, const ZebGeometry& geometry, const std::string& label,
                      bool noStamps);

}  // namespace zebsh::platform
