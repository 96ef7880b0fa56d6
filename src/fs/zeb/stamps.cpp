#include "fs/zeb/stamps.h"

#include <cstring>

#include "host/host.h"

namespace zebsh {

namespace {

constexpr uint16_t stampUser = 0x21;
constexpr uint16_t recordMask = 0x7F;
constexpr uint16_t stampEntryOffset = 0x60;  // the fourth entry of a 128-byte record
constexpr uint16_t updateStampOffset = 5;
constexpr uint16_t slotSize = 10;
constexpr uint16_t creationInSlot = 0;  // creation (or access) stamp
constexpr uint16_t updateInSlot = 4;
constexpr uint16_t daysPerCycle = 1461;  // four years from a leap year on
constexpr uint16_t lastDosYear = 127;    // 1980 + 127 = 2107
constexpr uint16_t lastValidYear = 119;  // dates up to 1980 + 119 are converted

constexpr uint16_t monthEnds[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool leapYear(uint16_t yearsAfter1980) { return yearsAfter1980 % 4 == 0; }
uint16_t daysInYear(uint16_t yearsAfter1980) { return leapYear(yearsAfter1980) ? 366 : 365; }

uint16_t monthLength(uint16_t yearsAfter1980, uint16_t month) {
  const uint16_t previous = month == 1 ? 0 : monthEnds[month - 2];
  const uint16_t length = static_cast<uint16_t>(monthEnds[month - 1] - previous);
  return (month == 2 && leapYear(yearsAfter1980)) ? 29 : length;
}

// The stamp of the entry lies in its own record; the record's fourth place holds the stamp
// entry itself, so an entry there has no stamp. Nothing when the directory has no stamps.
std::optional<uint16_t> stampPlace(const uint8_t* block, uint16_t offset) {
  if (block[stampEntryOffset] != stampUser) return std::nullopt;
  const uint16_t index = static_cast<uint16_t>((offset & recordMask) / 32);
  if (index == 3) return std::nullopt;
  const uint16_t record = static_cast<uint16_t>(offset & ~recordMask);
  return static_cast<uint16_t>(record + stampEntryOffset + updateStampOffset + slotSize * index);
}

uint8_t fromBcd(uint8_t v) { return static_cast<uint8_t>((v >> 4) * 10 + (v & 0x0F)); }
uint8_t toBcd(uint16_t v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

}  // namespace

uint16_t dosDateOfZebDay(uint16_t day) {
  uint32_t d = day < firstDosDay ? 1 : static_cast<uint32_t>(day - 730);  // 1 = 1 January 1980
  uint16_t year = static_cast<uint16_t>((d - 1) / daysPerCycle * 4);
  d = (d - 1) % daysPerCycle + 1;
  while (d > daysInYear(year)) {
    d -= daysInYear(year);
    ++year;
  }
  if (year > lastDosYear) return static_cast<uint16_t>((lastDosYear << 9) | (12 << 5) | 31);
  uint16_t month = 1;
  while (d > monthLength(year, month)) {
    d -= monthLength(year, month);
    ++month;
  }
  return static_cast<uint16_t>((year << 9) | (month << 5) | d);
}

std::optional<uint16_t> zebDayOfDosDate(uint16_t date) {
  const uint16_t year = static_cast<uint16_t>(date >> 9);
  const uint16_t month = static_cast<uint16_t>((date >> 5) & 0x0F);
  const uint16_t dayOfMonth = static_cast<uint16_t>(date & 0x1F);
  if (year > lastValidYear || month < 1 || month > 12 || dayOfMonth < 1 ||
      dayOfMonth > monthLength(year, month)) {
    return std::nullopt;
  }
  uint32_t days = 0;
  for (uint16_t y = 0; y < year; ++y) days += daysInYear(y);
  for (uint16_t m = 1; m < month; ++m) days += monthLength(year, m);
  days += dayOfMonth - 1;
  return static_cast<uint16_t>(730 + days + 1);
}

DosStamp readStamp(const uint8_t* block, uint16_t offset) {
  const std::optional<uint16_t> place = stampPlace(block, offset);
  if (!place) return unstampedTime;
  const uint8_t* s = block + *place;
  uint16_t day = static_cast<uint16_t>(s[0] | (s[1] << 8));
  if (day < firstDosDay) day = firstDosDay;
  uint16_t hour = fromBcd(s[2]);
  uint16_t minute = fromBcd(s[3]);
  // A stamp that is not a time of day (garbage BCD) shows as midnight rather than as bits
  // spilling into the neighbouring fields.
  if (hour > 23 || minute > 59) hour = minute = 0;
  return DosStamp{static_cast<uint16_t>(hour * 2048 + minute * 32), dosDateOfZebDay(day)};
}

namespace {

void putStamp(uint8_t* s, uint16_t day, DosStamp stamp) {
  s[0] = static_cast<uint8_t>(day & 0xFF);
  s[1] = static_cast<uint8_t>(day >> 8);
  s[2] = toBcd((stamp.time >> 11) & 0x1F);
  s[3] = toBcd((stamp.time >> 5) & 0x3F);
}

}  // namespace

void writeStamp(uint8_t* block, uint16_t offset, DosStamp stamp) {
  const std::optional<uint16_t> place = stampPlace(block, offset);
  const std::optional<uint16_t> day = zebDayOfDosDate(stamp.date);
  if (!place || !day) return;
  putStamp(block + *place, *day, stamp);
}

void writeNewEntryStamps(uint8_t* block, uint16_t offset, DosStamp stamp) {
  const std::optional<uint16_t> place = stampPlace(block, offset);
  if (!place) return;
  uint8_t* slot = block + *place - updateInSlot;
  std::memset(slot, 0, slotSize);
  // A clock outside what a day number can hold leaves both stamps zero: no stamp at all.
  if (const std::optional<uint16_t> day = zebDayOfDosDate(stamp.date)) {
    putStamp(slot + creationInSlot, *day, stamp);
    putStamp(slot + updateInSlot, *day, stamp);
  }
}

DosStamp clockStamp() {
  const host::DosDate date = host::dos().getDate();
  const host::DosTime time = host::dos().getTime();
  // A clock outside 1980 to 2107 gives a date word that does not convert: the old stamp stays.
  const uint16_t year = (date.year >= 1980 && date.year - 1980 <= lastDosYear)
                            ? static_cast<uint16_t>(date.year - 1980)
                            : lastDosYear;
  return DosStamp{static_cast<uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2)),
                  static_cast<uint16_t>((year << 9) | ((date.month & 0x0F) << 5) | (date.day & 0x1F))};
}

}  // namespace zebsh
