// The host's memory as the shell reaches it: one megabyte addressed by segment, holding the
// system data, the process descriptor, the program segment prefix with its handle table, and
// the environment block with its memory-control block.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace zebsh::platform {

constexpr uint16_t systemDataSegmentNumber = 0x0100;
constexpr uint16_t environmentControlSegment = 0x0400;  // the environment's memory-control block
constexpr uint16_t environmentSegment = environmentControlSegment + 1;
constexpr uint16_t processDescriptorSegment = 0x0D00;
// The excluded-drive record the process descriptor points to, with its table of drives A to P
// at excludedTableOffset: bit 80h of byte 2 + 2n marks drive n as one no ZEB medium can be in.
constexpr uint16_t excludedDrivesSegment = 0x0E00;
constexpr uint16_t excludedTableOffset = 0x0010;
constexpr uint16_t programControlSegment = 0x0FFF;
constexpr uint16_t programSegmentNumber = 0x1000;
constexpr uint16_t memoryTopSegment = 0xA000;  // end of conventional memory
constexpr uint16_t largestEnvironment = 32768;

// In the system data segment: one DriveHeader and one DriveParameters record per drive.
constexpr uint16_t driveHeadersOffset = 0x1000;
constexpr uint16_t driveHeaderSize = 16;
constexpr uint16_t driveParametersOffset = 0x1400;

// In the program segment prefix.
constexpr uint16_t pspMemoryTop = 0x02;
constexpr uint16_t pspHandleTable = 0x18;
constexpr uint16_t pspEnvironment = 0x2C;
constexpr uint16_t pspHandleCount = 0x32;
constexpr uint16_t pspHandleTablePointer = 0x34;
constexpr uint16_t pspCommandTail = 0x80;
constexpr uint8_t handleTableSize = 20;

class HostMemory {
 public:
  // Zeroed on demand: an allocation this large comes fresh from the kernel, whose pages read as
  // zero until written, so the megabyte the shell never touches costs neither time nor memory.
  HostMemory() : bytes_(static_cast<uint8_t*>(std::calloc(size, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }
  // The 64 KiB a segment addresses (segments overlap as on the real machine).
  uint8_t* at(uint16_t segment, uint16_t offset = 0) {
    return bytes_.get() + static_cast<uint32_t>(segment) * 16 + offset;
  }
  const uint8_t* at(uint16_t segment, uint16_t offset = 0) const {
    return bytes_.get() + static_cast<uint32_t>(segment) * 16 + offset;
  }

 private:
  static constexpr std::size_t size = 0x110000;  // a megabyte and the segment beyond it
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t, Free> bytes_;
};

}  // namespace zebsh::platform
