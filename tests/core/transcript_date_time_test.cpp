// DATE and TIME in the three country formats: showing, reading from the argument or from the
// prompt, the two-digit years, and TIME's running clock. The harness clock stands at Monday
// 6 May 1991, 07:08:09.00.
#include <gtest/gtest.h>

#include "transcript.h"

namespace zebsh::testing {
namespace {

// The question starts with its own line end, which closes the date or the refusal written before
// it.
std::string askDate(const char* formatName) {
  return std::string("\r\r\nAngiv ny dato (") + formatName + "): ";
}
const std::string askTime = "\r\r\nAngiv nyt klokkeslet: ";
// Unlike badTime, this has no leading line end: the refusal directly follows the end of the typed
// line.
const std::string badDate = "Fejl i dato-angivelse";
const std::string badTime = "\r\r\nFejl i klokkeslet";
const std::string enter = typedLine("");

// Call this before the session runs. The separators govern how values are shown; typed input may
// use others, as the steps below do.
void useCountry(ShellHarness& harness, uint8_t format, char dateSeparator, char timeSeparator) {
  harness.config().dateFormat = format;
  harness.config().dateSeparator = dateSeparator;
  harness.config().timeSeparator = timeSeparator;
}

// DATE shown and then left alone with Enter.
Step dateShows(const std::string& shown, const char* formatName) {
  // The extra carriage return answers the question. Without it the next step's command would be
  // read as the new date.
  return {"date", "Dato: " + shown + askDate(formatName) + enter, defaultPrompt, "\r"};
}

// TIME shown and then left alone with Enter, which again needs a key of its own.
Step timeShows(const std::string& shown) {
  return {"time", "Klokken er " + shown + askTime + enter, defaultPrompt, "\r"};
}

TEST(DateTranscript, DayMonthYearWithAFullStop) {
  ShellHarness harness;
  // Format 1 puts the day first, so 1/2/90 is 1 February 1990. An accepted date prints nothing, so
  // the display after it proves what was stored. Separators may be mixed, as in 3-4.2001, and the
  // day is padded with a blank but the month with a zero.
  useCountry(harness, 1, '.', ':');
  const std::vector<Step> steps = {
      dateShows("Man  6.05.1991", "dd-mm-yy"),
      {"date 24-12-80", ""},
      dateShows("Ons 24.12.1980", "dd-mm-yy"),
      {"date 1/2/90", ""},
      dateShows("Tor  1.02.1990", "dd-mm-yy"),
      {"date 24.12.1980", ""},
      {"date 3-4.2001", ""},
      dateShows("Tir  3.04.2001", "dd-mm-yy"),
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(DateTranscript, MonthDayYearRefusalsAndThePromptThatRepeats) {
  ShellHarness harness;
  // Format 0 puts the month first: 13-1-90 fails because there is no month 13, while 1-13-90 is 13
  // January. A blank is accepted after a separator but not before one. The date carries over from
  // step to step, so the order of the rows matters.
  useCountry(harness, 0, '/', ':');
  const std::vector<Step> steps = {
      // Refused from the argument: straight to the question, without the current date.
      {"date 12-24", badDate + askDate("mm-dd-yy") + enter, defaultPrompt, "\r"},
      {"date 12 -24-80", badDate + askDate("mm-dd-yy") + enter, defaultPrompt, "\r"},
      {"date 1-1-79", badDate + askDate("mm-dd-yy") + enter, defaultPrompt, "\r"},  // 79 is no year
      {"date 2-30-91", badDate + askDate("mm-dd-yy") + enter, defaultPrompt, "\r"},
      {"date 12- 24-80", ""},
      dateShows("Ons 12/24/1980", "mm-dd-yy"),
      {"date 12/x25/80", ""},  // whatever stands before a number is skipped
      dateShows("Tor 12/25/1980", "mm-dd-yy"),
      // Typed at the prompt: refused until a date is accepted.
      {"date",
       "Dato: Tor 12/25/1980" + askDate("mm-dd-yy") + typedLine("13-1-90") + badDate + askDate("mm-dd-yy") +
           typedLine("1-13-90"),
       defaultPrompt, "13-1-90\r1-13-90\r"},
      dateShows("L|r  1/13/1990", "mm-dd-yy"),
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(DateTranscript, YearMonthDayShowsTheYearFirst) {
  ShellHarness harness;
  // With the year first, month and day are both padded with zeros, and the two-digit year 99
  // becomes 1999.
  useCountry(harness, 2, '-', ':');
  const std::vector<Step> steps = {
      dateShows("Man 1991-05-06", "yy-mm-dd"),
      {"date 99-1-2", ""},
      dateShows("L|r 1999-01-02", "yy-mm-dd"),
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(TimeTranscript, ReadingAndSettingTheTime) {
  ShellHarness harness;
  useCountry(harness, 1, '-', '.');
  const std::vector<Step> steps = {
      timeShows(" 7.08.09.00"),
      {"time 9", ""},
      timeShows(" 9.00.00.00"),
      {"time 9.5", ""},
      timeShows(" 9.05.00.00"),
      {"time 12 : 30", ""},
      timeShows("12.30.00.00"),
      {"time 12:30:15,5", ""},
      timeShows("12.30.15.05"),
      {"time 23.59.59.99", ""},
      timeShows("23.59.59.99"),
      {"time 12:30:15.50x", badTime + askTime + enter, defaultPrompt, "\r"},
      {"time 25:00", badTime + askTime + enter, defaultPrompt, "\r"},
      {"time 10:", badTime + askTime + typedLine("8"), defaultPrompt, "8\r"},
      timeShows(" 8.00.00.00"),
      {"time /x", "Fejl i parameter: '/x'\r\n"},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(TimeTranscript, TheRunningClockStopsAtAKeyAndConsumesIt) {
  ShellHarness harness;
  useCountry(harness, 1, '-', ':');
  // The time " 7:08:09.00" takes 11 characters, and 11 backspaces return to its start for the next
  // display. The key has no carriage return after it; left unread, it would turn the next line
  // into "kver".
  const std::vector<Step> steps = {
      {"time /c", "Klokken er  7:08:09.00\b\b\b\b\b\b\b\b\b\b\b\r\n", defaultPrompt, "k"},
      {"ver", "Tarvex Vela Release 6.0\r\r\n"},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

}  // namespace
}  // namespace zebsh::testing
