#include "commands/dir_stamps.h"

#include "console/output.h"
#include "core/shell_state.h"
#include "host/host.h"

namespace zebsh {
namespace {

// Offsets in the country record.
constexpr uint16_t countryDateFormat = 0x00;
constexpr uint16_t countryDateSeparator = 0x0B;
constexpr uint16_t countryTimeSeparator = 0x0D;
constexpr uint16_t countryTimeFormat = 0x11;
constexpr uint8_t clock24Bit = 0x01;

enum DateOrder : uint16_t { monthDayYear = 0, dayMonthYear = 1, yearMonthDay = 2 };

}  // namespace

void printFileDate(uint16_t date) {
  const uint16_t year = static_cast<uint16_t>(((date >> 9) + 80) % 100);
  const uint16_t month = (date >> 5) & 0x0F;
  const uint16_t day = date & 0x1F;
  const char separator = static_cast<char>(shell.countryInfo[countryDateSeparator]);
  const char* const format = "%2d%c%02d%c%02d";
  // Every format value the country record does not define reads as month-day-year.
  switch (host::peekWord(shell.countryInfo + countryDateFormat)) {
    case dayMonthYear:
      printFormatted(format, day, separator, month, separator, year);
      break;
    case yearMonthDay:
      printFormatted(format, year, separator, month, separator, day);
      break;
    default:
      printFormatted(format, month, separator, day, separator, year);
      break;
  }
}

void printFileTime(uint16_t time) {
  uint16_t hours = time >> 11;
  const uint16_t minutes = (time >> 5) & 0x3F;
  char marker = ' ';
  if ((shell.countryInfo[countryTimeFormat] & clock24Bit) == 0) {
    marker = hours >= 12 ? 'p' : 'a';
    if (hours == 0) hours = 12;
    if (hours > 12) hours = static_cast<uint16_t>(hours - 12);
  }
  printFormatted("%2d%c%02d%c", hours, static_cast<char>(shell.countryInfo[countryTimeSeparator]), minutes,
                 marker);
}

}  // namespace zebsh
