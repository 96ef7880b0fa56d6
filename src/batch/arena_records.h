// Allocating records and strings at the Arena top, and giving them back when the owner that
// was being built is abandoned half way (the Arena ran out, a name was too long).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "shell/arena.h"

namespace zebsh {

// A fresh T at the Arena top, aligned for T; mark receives the top before it (padding
// included), which is where releasing the record must go back to.
template <typename T>
T* allocateRecord(ArenaMark& mark) {
  mark = arenaMark();
  const auto misalignment = reinterpret_cast<std::uintptr_t>(arenaScratch()) % alignof(T);
  if (misalignment != 0) arenaAlloc(static_cast<uint16_t>(alignof(T) - misalignment));
  return new (arenaAlloc(sizeof(T))) T{};
}

// length bytes of text and a NUL.
inline char* allocateString(const char* text, std::size_t length) {
  auto* copy = static_cast<char*>(arenaAlloc(static_cast<uint16_t>(length + 1)));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Releases the Arena back to the mark when it goes out of scope, unless kept: what an
// abandoned start allocated never outlives it.
class ArenaRollback {
 public:
  explicit ArenaRollback(ArenaMark mark) : mark_(mark) {}
  ~ArenaRollback() {
    if (!kept_) arenaRelease(mark_);
  }
  ArenaRollback(const ArenaRollback&) = delete;
  ArenaRollback& operator=(const ArenaRollback&) = delete;
  void keep() { kept_ = true; }

 private:
  ArenaMark mark_;
  bool kept_ = false;
};

}  // namespace zebsh
