// The fixed screen that DIR, TYPE and MORE page on (pagedNewline itself is in commands.h).
#pragma once

#include <cstdint>

namespace zebsh {

constexpr int16_t screenLines = 24;

}  // namespace zebsh
