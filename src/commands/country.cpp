/*
 * Reads the country record in shell.countryInfo afresh on each call, so a changed record takes
 * effect at once. Both date conversions use the same positions, so fromCountryOrder undoes
 * inCountryOrder while the format stays the same.
 */
#include "commands/country.h"

#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// Offsets in the country record.
constexpr uint16_t countryDateFormat = 0x00;
constexpr uint16_t countryDateSeparator = 0x0B;
constexpr uint16_t countryTimeSeparator = 0x0D;
constexpr uint16_t countryTimeFormat = 0x11;
constexpr uint8_t clock24Bit = 0x01;

// Where year, month and day stand among a date's three numbers.
struct Positions {
  // Indexes from 0 to 2, different within each row, so inCountryOrder fills all three elements.
  uint8_t year, month, day;
};

Positions positions() {
  switch (dateFormat()) {
    case dayMonthYear:
      // Day 24, month 5, year 1990 becomes 24, 5, 1990.
      return {2, 1, 0};
    case yearMonthDay:
      return {0, 1, 2};
    default:
      return {2, 0, 1};
  }
}

}  // namespace

DateFormat dateFormat() {
  const uint16_t format = host::peekWord(shell.countryInfo + countryDateFormat);
  return format == dayMonthYear || format == yearMonthDay ? static_cast<DateFormat>(format) : monthDayYear;
}

char dateSeparator() { return static_cast<char>(shell.countryInfo[countryDateSeparator]); }
char timeSeparator() { return static_cast<char>(shell.countryInfo[countryTimeSeparator]); }
// Only bit 0 decides; the byte's other bits are ignored.
bool clockHas24Hours() { return (shell.countryInfo[countryTimeFormat] & clock24Bit) != 0; }

std::array<uint16_t, 3> inCountryOrder(uint16_t year, uint16_t month, uint16_t day) {
  const Positions at = positions();
  std::array<uint16_t, 3> numbers{};
  numbers[at.year] = year;
  numbers[at.month] = month;
  numbers[at.day] = day;
  return numbers;
}

// Only reorders: day 31 of month 2 passes through unchanged.
CalendarDate fromCountryOrder(const std::array<uint16_t, 3>& numbers) {
  const Positions at = positions();
  return {numbers[at.year], numbers[at.month], numbers[at.day]};
}

}  // namespace zebsh
