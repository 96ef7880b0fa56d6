// DOS stamps as host times: the very moment mktime gives, in a zone that changes its offset,
// through the hours it skips and repeats, and for fields out of their range.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dos/dos_attributes.h"

namespace zebsh::platform {
namespace {

host::FileStamp stampOf(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)),
          static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day)};
}

int64_t byMktime(const host::FileStamp& stamp) {
  tm local = localFieldsOfStamp(stamp);
  return mktime(&local);
}

class DosTimeTest : public ::testing::Test {
 protected:
  // Central European time, from its rule: no zone file needed.
  DosTimeTest() {
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~DosTimeTest() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(DosTimeTest, EveryMinuteOfTheDaysTheOffsetChangesIsTheMomentMktimeGives) {
  for (const int day : {30, 31}) {
    for (int minute = 0; minute < 24 * 60; ++minute) {
      const auto spring = stampOf(2024, 3, day, minute / 60, minute % 60, 58);
      EXPECT_EQ(hostTimeOfStamp(spring), byMktime(spring)) << "March " << day << ", minute " << minute;
    }
  }
  for (const int day : {26, 27}) {
    for (int minute = 0; minute < 24 * 60; ++minute) {
      const auto autumn = stampOf(2024, 10, day, minute / 60, minute % 60, 0);
      EXPECT_EQ(hostTimeOfStamp(autumn), byMktime(autumn)) << "October " << day << ", minute " << minute;
    }
  }
}

TEST_F(DosTimeTest, FieldsOutOfRangeCarryAsMktimeCarriesThem) {
  const host::FileStamp cases[] = {
      {0, 0},                                     // month and day 0
      {0xFFFF, 0xFFFF},                           // hour 31, minute 63, second 62, month 15, day 31
      stampOf(2023, 2, 31, 12, 0, 0),             // February 31st
      stampOf(2024, 12, 31, 23, 59, 58),          // the last moment of a year
      stampOf(2107, 12, 31, 23, 59, 58),          // the last DOS date
      {static_cast<uint16_t>(24 << 11), 0x5821},  // hour 24
  };
  for (const auto& stamp : cases) {
    EXPECT_EQ(hostTimeOfStamp(stamp), byMktime(stamp)) << std::hex << stamp.date << " " << stamp.time;
  }
}

// The moment of a stamp met again is the same moment, until another zone is read.
TEST_F(DosTimeTest, AStampMetAgainInAnotherZoneIsThatZonesMoment) {
  const auto stamp = stampOf(2024, 7, 1, 12, 0, 0);
  const int64_t central = hostTimeOfStamp(stamp);
  EXPECT_EQ(hostTimeOfStamp(stamp), central);
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(hostTimeOfStamp(stamp), central + 2 * 60 * 60) << "noon in summer is 10:00 UTC in CEST";
  EXPECT_EQ(hostTimeOfStamp(stamp), byMktime(stamp));
  // Offsets alike, names and rules not: summer begins a week later, so on the last Sunday of
  // March noon is still winter time there.
  const auto lastSunday = stampOf(2024, 3, 31, 12, 0, 0);
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const int64_t summer = hostTimeOfStamp(lastSunday);
  setenv("TZ", "XET-1XEST,M4.1.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(hostTimeOfStamp(lastSunday), summer + 60 * 60);
  EXPECT_EQ(hostTimeOfStamp(lastSunday), byMktime(lastSunday));
}

TEST_F(DosTimeTest, AStampGoesBackToTheSameStamp) {
  const auto stamp = stampOf(2024, 7, 14, 15, 16, 18);
  const host::FileStamp back = stampOfHostTime(hostTimeOfStamp(stamp));
  EXPECT_EQ(back.date, stamp.date);
  EXPECT_EQ(back.time, stamp.time);
}

}  // namespace
}  // namespace zebsh::platform
