// Decimal digits as the formatter and the parsers read them: ASCII only, 16-bit wrap-around.
#pragma once

#include <cstdint>

namespace zebsh {

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at the cursor (0 for none) in unsigned 16-bit arithmetic; the cursor is
// left after it.
inline uint16_t readDigitRun(const char*& cursor) {
  uint16_t value = 0;
  for (; isDecimalDigit(*cursor); ++cursor) value = static_cast<uint16_t>(value * 10 + (*cursor - '0'));
  return value;
}

}  // namespace zebsh
