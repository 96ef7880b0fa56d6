// Work memory: a 2,560-byte region shared by the Arena, which grows upward, and a modelled
// stack, which grows downward; the two stay at least 256 bytes apart. Batch levels and FOR
// states are allocated here and released to their owner's mark, so they nest strictly and the
// nesting depth is bounded by the region's arithmetic.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr uint16_t workRegionSize = 2560;
constexpr uint16_t arenaStackGuard = 256;

using ArenaMark = uint16_t;  // offset of the top within the work region

ArenaMark arenaMark();
// n fresh bytes at the old top; raises MemoryExhausted when they would come within the guard
// of the stack.
void* arenaAlloc(uint16_t count);
void arenaRelease(ArenaMark mark);
// The scratch area at the top: short-lived strings that live until the next allocation.
// available is the number of bytes that may be written there without reaching the guard.
char* arenaScratch();
uint16_t arenaScratchAvailable();

// Bytes taken from the modelled stack for the lifetime of the object (the caller's frame);
// raises MemoryExhausted when the stack would come within the guard of the Arena top.
class StackBuffer {
 public:
  explicit StackBuffer(uint16_t count);
  ~StackBuffer();
  StackBuffer(const StackBuffer&) = delete;
  StackBuffer& operator=(const StackBuffer&) = delete;
  char* data() const { return data_; }
  uint16_t size() const { return size_; }

 private:
  char* data_;
  uint16_t size_;
  uint16_t savedStack_;
};

void resetArena();

}  // namespace zebsh
