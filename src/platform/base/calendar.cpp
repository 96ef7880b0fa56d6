/*
 * Checks dates and times against DOS limits and converts between civil dates and day counts in
 * integer arithmetic, counting years from March so that the leap day falls last.
 */
#include "platform/base/calendar.h"

namespace zebsh::platform {

namespace {
bool leap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
}  // namespace

bool validDosDate(uint16_t year, uint8_t month, uint8_t day) {
  static constexpr uint8_t monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes monthDays.
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  const unsigned last = monthDays[month - 1] + ((month == 2 && leap(year)) ? 1 : 0);
  return day <= last;
}

bool validDosTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  return hour < 24 && minute < 60 && second < 60 && hundredths < 100;
}

// Howard Hinnant's days_from_civil / civil_from_days.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399: year -1 gives era -1 and
  // yoe 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing. The era's last day, 146096, gives 145999 / 365 = 399;
  // without the final term it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

// The remainder may be negative, down to -6, and adding 11 (4 + 7) keeps the sum positive: day -1
// gives 10 % 7 = 3, Wednesday.
uint8_t weekdayOf(int64_t days) {
  // 1970-01-01 was a Thursday.
  return static_cast<uint8_t>(((days % 7) + 11) % 7);
}

}  // namespace zebsh::platform
