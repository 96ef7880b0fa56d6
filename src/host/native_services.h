// The host's native interface as the shell sees it: queues, system data, the process
// descriptor, drive mapping, logged-in drives, drive reset, and the disk entry that selects
// ZEB drives and moves their sectors.
//
// Host memory is reached by segment: segment() gives the 64 KiB the segment addresses, so a far
// address seg:off is segment(seg) + off. Records in it are little-endian byte layouts.
#pragma once

#include <cstdint>

namespace zebsh::host {

struct FarAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// Queue records (layouts of the shell's data area, passed by address).
constexpr int queueDescriptorSize = 28;  // link word, 2 bytes, flags word, name[8], len, count, 5 words
constexpr int queueBlockSize = 16;       // 2 bytes, queue id word, word, buffer word, name[8]

// Offsets in the system data segment.
constexpr uint16_t sysDiskEntryOffset = 0x28;  // far address of the disk entry (nonzero when present)
constexpr uint16_t sysEditionOffset = 0xC8;    // word: nonzero for the "Vela" edition

// Offsets in the process descriptor.
constexpr uint16_t pdExcludedDrivesOffset = 0x1C;  // word: segment of the excluded-drive record, or 0
constexpr uint16_t pdDriveTableOffset = 0x4C;      // 26 words, drives A to Z, nonzero = assigned

// DriveHeader / DriveParameters offsets (in the system data segment).
constexpr uint16_t dhMediaChanged = 5;
constexpr uint16_t dhParameters = 8;
constexpr uint16_t dpSectorsPerTrack = 0;  // FFFEh/FFFFh: not a ZEB medium
constexpr uint16_t dpBlockShift = 2;
constexpr uint16_t dpExtentMask = 4;
constexpr uint16_t dpHighestBlock = 5;
constexpr uint16_t dpHighestEntry = 7;
constexpr uint16_t dpDirAlloc0 = 9;
constexpr uint16_t dpDirAlloc1 = 10;
constexpr uint16_t dpCheckSize = 11;  // word: directory entries / 4, the size of the host's check vector
constexpr uint16_t dpReservedTracks = 13;
constexpr uint16_t dpSectorShift = 15;
constexpr uint16_t driveParametersSize = 16;

// Disk entry functions.
constexpr uint16_t diskSelect = 9;
constexpr uint16_t diskRead = 0x0A;
constexpr uint16_t diskWrite = 0x0B;

// The five words pushed for a read or write, in the order of their addresses.
struct IoRequest {
  uint16_t bufferOffset = 0;
  uint16_t bufferSegment = 0;
  uint16_t sector = 0;
  uint16_t track = 0;
  uint8_t drive = 0;
  uint8_t sectorCount = 0;
  // The buffer itself: the shell's block buffer. (A real host would resolve the two words above;
  // here the address travels with the request.)
  uint8_t* buffer = nullptr;
};

class NativeServices {
 public:
  virtual ~NativeServices() = default;

  // 9Ch: the shell's process descriptor.
  virtual FarAddress processDescriptor() = 0;
  // 9Ah: the system data segment.
  virtual uint16_t systemDataSegment() = 0;
  // AFh: the number of the drive that serves the drive.
  virtual uint8_t servingDrive(uint8_t drive) = 0;
  // 18h: bit n set when drive n (A to P) is logged in.
  virtual uint16_t loggedInDrives() = 0;
  // 25h: reset the drives whose bits are set.
  virtual void resetDrives(uint16_t mask) = 0;

  // 86h create (descriptor), 87h open, 89h read waiting (lock), 8Ah read conditionally,
  // 8Bh write one message (unlock). Each returns AX: 0 for success.
  virtual uint16_t createQueue(uint8_t* descriptor) = 0;
  virtual uint16_t openQueue(uint8_t* block) = 0;
  virtual uint16_t readQueue(uint8_t* block) = 0;
  virtual uint16_t readQueueConditional(uint8_t* block) = 0;
  virtual uint16_t writeQueue(uint8_t* block) = 0;

  // Host memory by segment (64 KiB each), for the system data and the process descriptor.
  virtual uint8_t* segment(uint16_t segment) = 0;

  // The disk entry (its address lies at offset 28h of the system data segment).
  // Select (9): cx = drive, dx = 0; returns AX above C00h = offset of the DriveHeader in the
  // system data segment, else failure with the PC BIOS disk status in the low byte.
  // Read (0Ah) / write (0Bh): request names the sectors; returns AX: AL 0 success, 1 error with
  // the BIOS status in AH, 2 write-protected, anything else general failure.
  virtual uint16_t diskEntry(uint16_t function, uint16_t cx, uint16_t dx, const IoRequest* request) = 0;
};

}  // namespace zebsh::host
