#include "platform/base/calendar.h"
#include "platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

TEST_F(PlatformTest, ClockRefusesInvalidDatesAndTimes) {
  EXPECT_EQ(p().getDate().weekday, 1) << "1991-05-06 was a Monday";
  const struct {
    uint16_t year;
    uint8_t month, day;
    uint8_t result;
  } dates[] = {{1979, 12, 31, 0xFF}, {1980, 1, 1, 0},     {2099, 12, 31, 0},
               {2100, 1, 1, 0xFF},   {1992, 2, 29, 0},    {1993, 2, 29, 0xFF},
               {1991, 13, 1, 0xFF},  {1991, 4, 31, 0xFF}, {1991, 1, 0, 0xFF}};
  for (const auto& d : dates) {
    EXPECT_EQ(p().setDate({d.year, d.month, d.day, 0}), d.result)
        << d.year << "-" << int(d.month) << "-" << int(d.day);
  }
  EXPECT_EQ(p().setDate({2000, 2, 29, 0}), 0);
  const host::DosDate date = p().getDate();
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.day, 29);
  // setDate was given 0 as the weekday, so the 2 is worked out from the date itself.
  EXPECT_EQ(date.weekday, 2) << "a Tuesday";
  EXPECT_EQ(p().getTime().hour, 7) << "setting the date keeps the time";
  EXPECT_EQ(p().setTime({24, 0, 0, 0}), 0xFF);
  EXPECT_EQ(p().setTime({23, 60, 0, 0}), 0xFF);
  EXPECT_EQ(p().setTime({23, 59, 59, 99}), 0);
  EXPECT_EQ(p().getTime().minute, 59);
}

TEST(Clocks, SystemClockStartsWhereAskedAndRunsOn) {
  LocalTime start;
  start.year = 2001;
  start.month = 9;
  start.day = 8;
  start.hour = 23;
  start.minute = 59;
  start.second = 59;
  auto clock = makeSystemClock(&start);
  const LocalTime now = clock->now();
  EXPECT_EQ(now.year, 2001);
  EXPECT_EQ(now.weekday, 6);
  EXPECT_TRUE(now.day == 8 || now.day == 9);
  // The step of 50 is in hundredths of a second, and it is the calls of now() that move this
  // clock. The two discarded answers are therefore needed to get from 23:59:59 to 00:00:00.
  auto stepping = makeFixedClock(start, 50);
  stepping->now();
  stepping->now();
  const LocalTime later = stepping->now();
  EXPECT_EQ(later.day, 9) << "two steps of half a second cross midnight";
  EXPECT_EQ(later.second, 0);
}

}  // namespace
}  // namespace zebsh::platform::testing
