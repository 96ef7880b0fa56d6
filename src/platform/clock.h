// The clock of the platform: the machine's local time shifted by what the session set, or a fixed
// clock for tests and benchmarks.
#pragma once

#include <cstdint>
#include <memory>

namespace zebsh::platform {

struct LocalTime {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1, weekday = 2;  // weekday 0 = Sunday
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
  // Setting moves this clock only (never the machine's): false when the value is refused.
  virtual bool setDate(uint16_t year, uint8_t month, uint8_t day) = 0;
  virtual bool setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) = 0;
};

// The machine's local time, shifted by whatever the session has set; when start is given the
// clock starts at that moment and runs on from there.
std::unique_ptr<Clock> makeSystemClock(const LocalTime* start = nullptr);
// A clock that starts at a given time and advances by step hundredths at every reading.
std::unique_ptr<Clock> makeFixedClock(LocalTime start, uint32_t stepHundredths = 0);

}  // namespace zebsh::platform
