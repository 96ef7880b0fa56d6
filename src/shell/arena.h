// Work memory: a 2,560-byte region shared by the Arena, which grows upward, and a modelled
// stack, which grows downward; the two stay at least 256 bytes apart, so the commands' stack
// buffers and the Arena draw on one budget. Today the commands use the stack buffers and the
// scratch area at the top; batch levels and FOR states are to be allocated in the Arena and
// released to their owner's mark.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr uint16_t workRegionSize = 2560;
constexpr uint16_t arenaStackGuard = 256;

// Positions are offsets in the shell's 64 KiB data segment: texts, tables and zero-initialised
// data lie below the floor, the work region runs from the floor to the end of the stack, which
// is the end of the data area the program needs.
constexpr uint16_t arenaFloor = 0x5000;
constexpr uint16_t dataAreaEnd = arenaFloor + workRegionSize;

using ArenaMark = uint16_t;  // a position in the data segment

ArenaMark arenaMark();
// n fresh bytes at the old top; raises MemoryExhausted when the new top would overflow 16 bits
// or come within the guard of the stack.
void* arenaAlloc(uint16_t count);
// Sets the top back to the mark (to the floor for a mark below it).
void arenaRelease(ArenaMark mark);
// The scratch area at the top: short-lived strings that live until the next allocation or
// stack buffer. available is the number of bytes between the top and the stack, so a scratch
// string may use the guard but never reaches the stack; it is always at least the guard.
char* arenaScratch();
uint16_t arenaScratchAvailable();

// Bytes taken from the modelled stack for the lifetime of the object (the caller's frame),
// rounded up to an even count; raises MemoryExhausted when the stack would come within the
// guard of the Arena top. Buffers must be released in the reverse order of their making, which
// scoped objects do by themselves.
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

// Both ends back to their start: the top at the floor, the stack at the top of the region.
void resetArena();

}  // namespace zebsh
