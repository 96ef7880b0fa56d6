// The country record as DATE, TIME and DIR read it: the order of a date's numbers, the
// separators, and the 12- or 24-hour clock.
#pragma once

#include <array>
#include <cstdint>

namespace zebsh {

enum DateFormat : uint16_t { monthDayYear = 0, dayMonthYear = 1, yearMonthDay = 2 };

// The record's date format; a value it does not define reads as month-day-year.
DateFormat dateFormat();
char dateSeparator();
char timeSeparator();
bool clockHas24Hours();

// A date's three numbers in the order the country writes them.
std::array<uint16_t, 3> inCountryOrder(uint16_t year, uint16_t month, uint16_t day);

struct CalendarDate {
  uint16_t year = 0, month = 0, day = 0;
};
// Three numbers written in the country's order, read back as a date.
CalendarDate fromCountryOrder(const std::array<uint16_t, 3>& numbers);

}  // namespace zebsh
