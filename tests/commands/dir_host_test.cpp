// DIR on host directories: subdirectories, the directory shown in the header, the country's
// date and time formats with the 12-hour clock, and paging with scripted keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/listing.h"
#include "commands/test_drives.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

const std::string pauseMessage = "Tryk p} en tast n}r du er klar . . .";
const std::string pauseErased = "\r" + std::string(36, ' ') + "\r";

class DirHostTest : public ::testing::Test {
 protected:
  ShellHarness harness;
};

TEST_F(DirHostTest, CountryFormatsAndTheTwelveHourClock) {
  writeDatedFile(harness, 'C', "AFTER.TXT", "a", {1991, 5, 6, 13, 45});
  writeDatedFile(harness, 'C', "MIDNITE.TXT", "bb", {1991, 5, 6, 0, 5});
  writeDatedFile(harness, 'C', "NOON.TXT", "ccc", {1991, 5, 6, 12, 30});
  writeDatedFile(harness, 'C', "Y2K.TXT", "dddd", {2003, 12, 24, 9, 7});
  struct Case {
    uint8_t dateFormat;
    char dateSeparator;
    char timeSeparator;
    bool clock24;
    const char* times[4];  // AFTER, MIDNITE, NOON, Y2K
    const char* dates[2];  // 1991-05-06, 2003-12-24
  };
  const Case cases[] = {
      {1, '-', ':', true, {"13:45 ", " 0:05 ", "12:30 ", " 9:07 "}, {" 6-05-91", "24-12-03"}},
      {0, '/', '.', false, {" 1.45p", "12.05a", "12.30p", " 9.07a"}, {" 5/06/91", "12/24/03"}},
      {2, '.', ':', true, {"13:45 ", " 0:05 ", "12:30 ", " 9:07 "}, {"91.05.06", " 3.12.24"}},
      // A format the country record does not define reads as month-day-year.
      {7, '-', ':', false, {" 1:45p", "12:05a", "12:30p", " 9:07a"}, {" 5-06-91", "12-24-03"}},
  };
  for (const Case& c : cases) {
    harness.config().dateFormat = c.dateFormat;
    harness.config().dateSeparator = c.dateSeparator;
    harness.config().timeSeparator = c.timeSeparator;
    harness.config().clock24 = c.clock24;
    EXPECT_EQ(
        withFreeSpaceMasked(harness.command("dir")),
        dirHeader('C', "") + longEntry("AFTER", "TXT", sizeColumn(1), stampColumns(c.dates[0], c.times[0])) +
            longEntry("MIDNITE", "TXT", sizeColumn(2), stampColumns(c.dates[0], c.times[1])) +
            longEntry("NOON", "TXT", sizeColumn(3), stampColumns(c.dates[0], c.times[2])) +
            longEntry("Y2K", "TXT", sizeColumn(4), stampColumns(c.dates[1], c.times[3])) + maskedSummary(4))
        << "date format " << int{c.dateFormat};
  }
}

TEST_F(DirHostTest, SubdirectoryIsListedAndCanBeListedItself) {
  writeDatedFile(harness, 'C', "WORK/INNER.TXT", "inner");
  writeDatedFile(harness, 'C', "TOP.TXT", "top");
  setModified(harness.hostPath('C', "WORK"), 1991, 5, 6, 7, 8);
  const std::string stamp = stampColumns(" 6-05-91", " 7.08 ");
  EXPECT_EQ(withFreeSpaceMasked(harness.command("dir")),
            dirHeader('C', "") + longEntry("TOP", "TXT", sizeColumn(3), stamp) +
                longEntry("WORK", "", dirColumn, stamp) + maskedSummary(2));

  // Naming the directory lists its contents under its full path from the root, from the root
  // and from inside it alike; the current directory is left as it was.
  for (const char* commandLine : {"dir work", "dir c:\\work\\", "cd work!dir"}) {
    const std::string output = withFreeSpaceMasked(harness.command(commandLine));
    EXPECT_EQ(output.substr(0, dirHeader('C', "", "WORK").size()), dirHeader('C', "", "WORK")) << commandLine;
    EXPECT_NE(output.find(longEntry("INNER", "TXT", sizeColumn(5), stamp)), std::string::npos) << commandLine;
  }
  EXPECT_EQ(harness.command("dir work!cd"), harness.command("dir work") + "C:\\\r\r\n");
  // A path to a missing directory is refused before the volume line.
  EXPECT_EQ(harness.command("dir nowhere\\"), "Katalogsti ikke fundet\r\n");
}

TEST_F(DirHostTest, SystemFilesAreCountedAndHiddenFilesNeverShow) {
  writeDatedFile(harness, 'C', "PLAIN.TXT", "p");
  writeDatedFile(harness, 'C', "SYSTEM.SYS", "s");
  writeDatedFile(harness, 'C', "HIDDEN.TXT", "h");
  setDosAttributes(harness, "C:\\SYSTEM.SYS", 0x04);
  setDosAttributes(harness, "C:\\HIDDEN.TXT", 0x02);
  const std::string stamp = stampColumns(" 6-05-91", " 7.08 ");
  const std::string plain = longEntry("PLAIN", "TXT", sizeColumn(1), stamp);
  const std::string system = longEntry("SYSTEM", "SYS", sizeColumn(1), stamp);
  EXPECT_EQ(withFreeSpaceMasked(harness.command("dir")),
            dirHeader('C', "") + plain + maskedSummary(1) + "System filer findes\r\r\n");
  EXPECT_EQ(withFreeSpaceMasked(harness.command("dir /s")),
            dirHeader('C', "") + system + maskedSummary(1) + "Dir filer findes\r\r\n");
  EXPECT_EQ(withFreeSpaceMasked(harness.command("dir /a")),
            dirHeader('C', "") + plain + system + maskedSummary(2));
  // A hidden file named alone is simply not found, and a device is no entry of the directory.
  for (const char* commandLine : {"dir /a hidden.txt", "dir nul", "dir /a prn:"}) {
    EXPECT_EQ(withFreeSpaceMasked(harness.command(commandLine)),
              dirHeader('C', "") + "Fil ikke fundet" + maskedSummary(0) + "\r\n")
        << commandLine;
  }
}

TEST_F(DirHostTest, WideListingMarksDirectories) {
  writeDatedFile(harness, 'C', "SUB/X.TXT", "x");
  writeDatedFile(harness, 'C', "A.TXT", "a");
  EXPECT_EQ(withFreeSpaceMasked(harness.command("dir /w")),
            dirHeader('C', "") + wideEntry('C', false, "A", "TXT") + wideEntry(' ', true, "SUB", "") +
                maskedSummary(2));
}

// 45 entries make 47 paged line ends with the summary: the first pause comes at the 20th, the
// second 23 later, at the 43rd.
TEST_F(DirHostTest, PagingPausesAtTheTwentiethLineEndAndThenEveryTwentyThird) {
  std::string entries[46];
  for (int i = 1; i <= 45; ++i) {
    const std::string name = "F" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    writeDatedFile(harness, 'C', name + ".TXT", "x");
    entries[i] = longEntry(name, "TXT", sizeColumn(1), stampColumns(" 6-05-91", " 7.08 "));
  }
  std::string paged = dirHeader('C', "");
  for (int i = 1; i <= 45; ++i) {
    if (i == 20 || i == 43) {
      paged += "\r\n" + pauseMessage + pauseErased + entries[i].substr(2);
    } else {
      paged += entries[i];
    }
  }
  paged += maskedSummary(45);
  EXPECT_EQ(withFreeSpaceMasked(harness.run("/C dir /p", "xy").output), paged);

  // N cancels P: the same listing without a pause.
  std::string unpaged = dirHeader('C', "");
  for (int i = 1; i <= 45; ++i) unpaged += entries[i];
  EXPECT_EQ(withFreeSpaceMasked(harness.run("/C dir /p/n", "xy").output), unpaged + maskedSummary(45));
}

}  // namespace
}  // namespace zebsh::testing
