// DIR's switches as one option mask, and the defaults DIR remembers between commands.
#pragma once

#include <cstdint>

namespace zebsh {

// The switch letters in bit order: bit i is the letter at position i.
constexpr const char* dirSwitchLetters = "dsawlprcn";

enum DirOption : uint16_t {
  dirOrdinaryOnly = 1u << 0,  // D: ordinary entries only; cancels S
  dirSystemOnly = 1u << 1,    // S: system entries only
  dirAllEntries = 1u << 2,    // A: system and ordinary entries
  dirWide = 1u << 3,          // W: five entries per line
  dirLong = 1u << 4,          // L: one entry per line; cancels W
  dirPause = 1u << 5,         // P: pause when the screen is full
  dirRemember = 1u << 6,      // R: store the switches as the defaults, then list
  dirStoreOnly = 1u << 7,     // C: store the switches as the defaults, list nothing
  dirNoPause = 1u << 8,       // N: no pausing; cancels P
};

// The mask to list with: the switches given, settled among themselves, or the stored defaults
// when none was given. R and C store the settled switches as the new defaults.
uint16_t adjustDirOptions(uint16_t mask);

}  // namespace zebsh
