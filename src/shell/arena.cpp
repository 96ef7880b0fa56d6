/*
 * Serves two kinds of memory from one static region: arena blocks grow up from the floor, stack
 * buffers grow down from stackBase, and both check a guard gap between them. Buffers must end in
 * reverse order of creation, because each destructor restores the position it saved.
 */
#include "shell/arena.h"

#include "shell/recovery.h"

namespace zebsh {
namespace {

constexpr uint16_t stackBase = dataAreaEnd;

alignas(8) uint8_t workRegion[workRegionSize];
uint16_t arenaTop = arenaFloor;
uint16_t stackPosition = stackBase;

uint8_t* regionAddress(uint16_t position) { return workRegion + (position - arenaFloor); }

}  // namespace

ArenaMark arenaMark() { return arenaTop; }

void* arenaAlloc(uint16_t count) {
  // Summed in 32 bits so that a large count cannot wrap past the check.
  const uint32_t newTop = static_cast<uint32_t>(arenaTop) + count;
  if (newTop > 0xFFFF || newTop > static_cast<uint32_t>(stackPosition - arenaStackGuard)) {
    raiseRecovery(MemoryExhausted);
  }
  void* block = regionAddress(arenaTop);
  arenaTop = static_cast<uint16_t>(newTop);
  return block;
}

void arenaRelease(ArenaMark mark) { arenaTop = mark < arenaFloor ? arenaFloor : mark; }

// Reserves nothing: the next arenaAlloc hands out this same address.
char* arenaScratch() { return reinterpret_cast<char*>(regionAddress(arenaTop)); }

uint16_t arenaScratchAvailable() { return static_cast<uint16_t>(stackPosition - arenaTop); }

StackBuffer::StackBuffer(uint16_t count) : savedStack_(stackPosition) {
  // Rounds up to even, 5 to 6; signed arithmetic lets a too large count show as negative below.
  const int32_t even = (static_cast<int32_t>(count) + 1) & ~1;
  const int32_t newPosition = static_cast<int32_t>(stackPosition) - even;
  const int32_t lowest = newPosition - arenaStackGuard;
  if (lowest < 0 || lowest < arenaTop) raiseRecovery(MemoryExhausted);
  stackPosition = static_cast<uint16_t>(newPosition);
  data_ = reinterpret_cast<char*>(regionAddress(stackPosition));
  size_ = static_cast<uint16_t>(even);
}

StackBuffer::~StackBuffer() { stackPosition = savedStack_; }

void resetArena() {
  arenaTop = arenaFloor;
  stackPosition = stackBase;
}

}  // namespace zebsh
