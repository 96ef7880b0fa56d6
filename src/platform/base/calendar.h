// Calendar arithmetic for the clocks: valid DOS dates, weekdays and day counts, independent of
// the host's time zone.
#pragma once

#include <cstdint>

namespace zebsh::platform {

// DOS keeps dates from 1980 to 2099 (set-date refuses anything else).
bool validDosDate(uint16_t year, uint8_t month, uint8_t day);
bool validDosTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
// Days since 1970-01-01 of a civil date, and back.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);
uint8_t weekdayOf(int64_t days);  // 0 = Sunday

}  // namespace zebsh::platform
