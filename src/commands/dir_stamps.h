// File dates and times as DIR shows them, in the country's formats.
#pragma once

#include <cstdint>

namespace zebsh {

// A packed DOS date (years since 1980 in bits 15-9, month 8-5, day 4-0): three numbers in the
// country's order with its date separator, the year as two digits.
void printFileDate(uint16_t date);
// A packed DOS time (hours in bits 15-11, minutes 10-5): hours, separator, minutes and a
// marker that is a blank on the 24-hour clock and "a" or "p" on the 12-hour clock.
void printFileTime(uint16_t time);

}  // namespace zebsh
