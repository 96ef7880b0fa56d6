// Reading and writing the host's records by segment and offset. Offsets are 16-bit and wrap
// within the segment as real-mode addresses do, so a stray offset from the host can never reach
// outside the 64 KiB the segment gives.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace zebsh {

class HostMemory {
 public:
  explicit HostMemory(uint16_t segment) : base_(host::native().segment(segment)) {}

  uint8_t byte(uint16_t offset) const { return base_[offset]; }
  uint16_t word(uint16_t offset) const {
    return static_cast<uint16_t>(base_[offset] | (base_[static_cast<uint16_t>(offset + 1)] << 8));
  }
  void setByte(uint16_t offset, uint8_t value) { base_[offset] = value; }

 private:
  uint8_t* base_;
};

}  // namespace zebsh
