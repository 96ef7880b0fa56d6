/*
 * Unpacks the bit fields of a file's date and time stamps and prints them with the country's
 * order, separators and clock.
 */
#include "commands/dir_stamps.h"

#include "commands/country.h"
#include "shell/output.h"

namespace zebsh {

void printFileDate(uint16_t date) {
  // A stored 44 is 2024: 44 + 80 = 124, shown as 24.
  const uint16_t year = static_cast<uint16_t>(((date >> 9) + 80) % 100);
  const uint16_t month = (date >> 5) & 0x0F;
  const uint16_t day = date & 0x1F;
  const char separator = dateSeparator();
  const auto numbers = inCountryOrder(year, month, day);
  printFormatted("%2d%c%02d%c%02d", numbers[0], separator, numbers[1], separator, numbers[2]);
}

void printFileTime(uint16_t time) {
  uint16_t hours = time >> 11;
  const uint16_t minutes = (time >> 5) & 0x3F;
  char marker = ' ';
  if (!clockHas24Hours()) {
    // Chosen before hours changes: 0 becomes 12a, 12 stays 12p, 13 becomes 1p.
    marker = hours >= 12 ? 'p' : 'a';
    if (hours == 0) hours = 12;
    if (hours > 12) hours = static_cast<uint16_t>(hours - 12);
  }
  printFormatted("%2d%c%02d%c", hours, timeSeparator(), minutes, marker);
}

}  // namespace zebsh
