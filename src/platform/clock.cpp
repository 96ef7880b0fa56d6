// The DOS clock: the host's local time plus the offset that set-date and set-time leave, or a
// clock of its own for tests. The machine's clock is never set.
#include "platform/clock.h"

#include <time.h>

#include "platform/base/calendar.h"

namespace zebsh::platform {
namespace {

constexpr int64_t hundredthsPerDay = 24LL * 60 * 60 * 100;

// A moment as hundredths of a second since 1970-01-01 in the clock's own calendar (no zone).
int64_t toHundredths(const LocalTime& t) {
  const int64_t days = daysFromCivil(t.year, t.month, t.day);
  return days * hundredthsPerDay + ((t.hour * 60LL + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

LocalTime fromHundredths(int64_t value) {
  int64_t days = value / hundredthsPerDay;
  int64_t rest = value % hundredthsPerDay;
  if (rest < 0) {
    rest += hundredthsPerDay;
    --days;
  }
  int64_t year;
  unsigned month, day;
  civilFromDays(days, year, month, day);
  LocalTime t;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.weekday = weekdayOf(days);
  t.hundredths = static_cast<uint8_t>(rest % 100);
  rest /= 100;
  t.second = static_cast<uint8_t>(rest % 60);
  rest /= 60;
  t.minute = static_cast<uint8_t>(rest % 60);
  t.hour = static_cast<uint8_t>(rest / 60);
  return t;
}

// Both clocks keep an offset against a base: set-date and set-time move the offset so that the
// clock reads the new value now and runs on from it.
class OffsetClock : public Clock {
 public:
  LocalTime now() override { return fromHundredths(base() + offset_); }
  bool setDate(uint16_t year, uint8_t month, uint8_t day) override {
    if (!validDosDate(year, month, day)) return false;
    LocalTime t = now();
    t.year = year;
    t.month = month;
    t.day = day;
    moveTo(t);
    return true;
  }
  bool setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) override {
    if (!validDosTime(hour, minute, second, hundredths)) return false;
    LocalTime t = now();
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.hundredths = hundredths;
    moveTo(t);
    return true;
  }

 protected:
  virtual int64_t base() = 0;
  void moveTo(const LocalTime& t) { offset_ = toHundredths(t) - base(); }

 private:
  int64_t offset_ = 0;
};

class SystemClock : public OffsetClock {
 public:
  explicit SystemClock(const LocalTime* start) {
    if (start != nullptr) moveTo(*start);
  }

 protected:
  // The host's local time, read as a calendar moment.
  int64_t base() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalTime t;
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint8_t>(local.tm_mon + 1);
    t.day = static_cast<uint8_t>(local.tm_mday);
    t.hour = static_cast<uint8_t>(local.tm_hour);
    t.minute = static_cast<uint8_t>(local.tm_min);
    t.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
    return toHundredths(t);
  }
};

class SteppingClock : public OffsetClock {
 public:
  SteppingClock(LocalTime start, uint32_t step) : start_(toHundredths(start)), step_(step) {}

 protected:
  // Every reading advances the clock by the step, so that a running display ends.
  int64_t base() override {
    const int64_t value = start_ + elapsed_;
    elapsed_ += step_;
    return value;
  }

 private:
  int64_t start_;
  uint32_t step_;
  int64_t elapsed_ = 0;
};

}  // namespace

std::unique_ptr<Clock> makeSystemClock(const LocalTime* start) {
  return std::make_unique<SystemClock>(start);
}

std::unique_ptr<Clock> makeFixedClock(LocalTime start, uint32_t stepHundredths) {
  return std::make_unique<SteppingClock>(start, stepHundredths);
}

}  // namespace zebsh::platform
