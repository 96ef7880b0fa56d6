// DIR's listing, byte for byte: on ZEB images of two formats and on host directories, long and
// wide, with skipped system files, the country's date and time formats, paging and stored
// defaults.
#include <gtest/gtest.h>

#include <string>

#include "commands/dir_options.h"
#include "commands/listing.h"
#include "commands/test_drives.h"
#include "core/startup.h"
#include "shell/shell_state.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

// Every file of the fixtures carries the update stamp 1991-05-06 07:08; the harness's country
// is day-month-year with "-" and "." on the 24-hour clock.
const std::string fixtureStamp = stampColumns(" 6-05-91", " 7.08 ");

// The 8-inch fixture as user 0 sees it: SYSTEM.SYS is a system file, USER5.TXT belongs to user 5.
// 46 of its 243 one-KiB blocks hold files and two the directory.
constexpr uint32_t sssdFixtureFree = 195 * 1024;

std::string sssdOrdinaryEntries() {
  return longEntry("NOTES", "TXT", sizeColumn(82), fixtureStamp) +
         longEntry("EMPTY", "DAT", sizeColumn(0), fixtureStamp) +
         longEntry("RECORD", "BIN", sizeColumn(128), fixtureStamp) +
         longEntry("ODD", "BIN", sizeColumn(1000), fixtureStamp) +
         longEntry("MULTI", "BIN", sizeColumn(40000), fixtureStamp) +
         longEntry("LOCKED", "TXT", sizeColumn(11), fixtureStamp);
}

class DirTest : public ::testing::Test {
 protected:
  ShellHarness harness;
};

TEST_F(DirTest, LongListingOfZebImageIsExact) {
  addSssdFixture(harness, 'A');
  EXPECT_EQ(harness.command("dir a:"),
            "\r\r\nDisk A: FIXTURE\r\n"
            "Katalog for A:\\\r\r\n"
            "\r\nNOTES    TXT       82   6-05-91   7.08 "
            "\r\nEMPTY    DAT        0   6-05-91   7.08 "
            "\r\nRECORD   BIN      128   6-05-91   7.08 "
            "\r\nODD      BIN     1000   6-05-91   7.08 "
            "\r\nMULTI    BIN    40000   6-05-91   7.08 "
            "\r\nLOCKED   TXT       11   6-05-91   7.08 "
            "\r\n        6 Fil(er)    199680 bytes fri\r\n"
            "System filer findes\r\r\n");
}

TEST_F(DirTest, HardDiskImageWithFourKibBlocks) {
  addHdFixture(harness, 'B');
  // 37 of 1024 four-KiB blocks hold files and eight the directory; files of several extents
  // show once, with their whole size.
  EXPECT_EQ(harness.command("dir b:*.*"),
            dirHeader('B', "HARDDISK") + longEntry("NOTES", "TXT", sizeColumn(82), fixtureStamp) +
                longEntry("ODD", "BIN", sizeColumn(1000), fixtureStamp) +
                longEntry("MULTI", "BIN", sizeColumn(40000), fixtureStamp) +
                longEntry("LARGE", "BIN", sizeColumn(100000), fixtureStamp) + summary(4, 979 * 4096));
}

TEST_F(DirTest, WideListingPutsFiveEntriesOnALine) {
  addSssdFixture(harness, 'A');
  EXPECT_EQ(harness.command("dir a:/w"),
            dirHeader('A', "FIXTURE") + wideEntry('A', false, "NOTES", "TXT") +
                wideEntry(' ', false, "EMPTY", "DAT") + wideEntry(' ', false, "RECORD", "BIN") +
                wideEntry(' ', false, "ODD", "BIN") + wideEntry(' ', false, "MULTI", "BIN") +
                wideEntry('A', false, "LOCKED", "TXT") + summary(5 + 1, sssdFixtureFree) +
                "System filer findes\r\r\n");
}

TEST_F(DirTest, SystemAndAllSwitchesChooseTheEntries) {
  addSssdFixture(harness, 'A');
  const std::string systemEntry = longEntry("SYSTEM", "SYS", sizeColumn(20), fixtureStamp);
  EXPECT_EQ(harness.command("dir a: /s"),
            dirHeader('A', "FIXTURE") + systemEntry + summary(1, sssdFixtureFree) + "Dir filer findes\r\r\n");
  // D cancels S.
  EXPECT_EQ(harness.command("dir a: /sd"), dirHeader('A', "FIXTURE") + sssdOrdinaryEntries() +
                                               summary(6, sssdFixtureFree) + "System filer findes\r\r\n");
  // A lists everything in directory order and never adds the note.
  const std::string all = longEntry("NOTES", "TXT", sizeColumn(82), fixtureStamp) +
                          longEntry("EMPTY", "DAT", sizeColumn(0), fixtureStamp) +
                          longEntry("RECORD", "BIN", sizeColumn(128), fixtureStamp) +
                          longEntry("ODD", "BIN", sizeColumn(1000), fixtureStamp) +
                          longEntry("MULTI", "BIN", sizeColumn(40000), fixtureStamp) + systemEntry +
                          longEntry("LOCKED", "TXT", sizeColumn(11), fixtureStamp);
  EXPECT_EQ(harness.command("dir /a a:"), dirHeader('A', "FIXTURE") + all + summary(7, sssdFixtureFree));
  // Without system entries S lists nothing, yet the entries it left out are no "Fil ikke fundet".
  addHdFixture(harness, 'B');
  EXPECT_EQ(harness.command("dir b: /s"),
            dirHeader('B', "HARDDISK") + summary(0, 979 * 4096) + "Dir filer findes\r\r\n");
}

TEST_F(DirTest, NothingMatchedSaysFileNotFoundAndStillSumsUp) {
  harness.addZebDrive('A', "8in-sssd");
  // A fresh medium without a label: two of its 243 blocks hold the directory. The message
  // leaves a line end owed, which the next turn pays.
  EXPECT_EQ(harness.command("dir a:"),
            dirHeader('A', "") + "Fil ikke fundet" + summary(0, 241 * 1024) + "\r\n");
  addSssdFixture(harness, 'B');
  EXPECT_EQ(harness.command("dir b:nothing.txt"),
            dirHeader('B', "FIXTURE") + "Fil ikke fundet" + summary(0, sssdFixtureFree) + "\r\n");
}

TEST_F(DirTest, ZebListingShowsOnlyTheCurrentUsersFiles) {
  addSssdFixture(harness, 'A');
  const std::string output = harness.command("user 5!dir a:");
  EXPECT_NE(output.find(dirHeader('A', "FIXTURE") + longEntry("USER5", "TXT", sizeColumn(37), fixtureStamp) +
                        summary(1, sssdFixtureFree)),
            std::string::npos)
      << output;
  EXPECT_EQ(harness.command("dir a:user5.txt").find("USER5"), std::string::npos);
}

TEST_F(DirTest, StoredDefaultsApplyOnlyWithoutSwitches) {
  addSssdFixture(harness, 'A');
  const std::string wide = dirHeader('A', "FIXTURE") + wideEntry('A', false, "NOTES", "TXT") +
                           wideEntry(' ', false, "EMPTY", "DAT") + wideEntry(' ', false, "RECORD", "BIN") +
                           wideEntry(' ', false, "ODD", "BIN") + wideEntry(' ', false, "MULTI", "BIN") +
                           wideEntry('A', false, "LOCKED", "TXT") + summary(6, sssdFixtureFree) +
                           "System filer findes\r\r\n";
  const std::string longListing = dirHeader('A', "FIXTURE") + sssdOrdinaryEntries() +
                                  summary(6, sssdFixtureFree) + "System filer findes\r\r\n";

  // W/R lists wide and keeps wide; L lists long once; the default stays wide.
  EXPECT_EQ(harness.command("dir a:/w/r!dir a:!dir a:/l!dir a:"), wide + wide + longListing + wide);
  // C only stores (a name given with it is ignored); nothing is listed.
  EXPECT_EQ(harness.command("dir /w/c nothing.txt!dir a:"), wide);
  // R alone stores an empty default, which still lists long with ordinary entries.
  EXPECT_EQ(harness.command("dir /w/c!dir a:/r!dir a:"), longListing + longListing);
}

TEST_F(DirTest, BadSwitchesAndBadPathsListNothing) {
  harness.addDosDrive('D');
  EXPECT_EQ(harness.command("dir /x"), "Fejl i parameter: '/x'\r\n");
  EXPECT_EQ(harness.command("dir /X"), "Fejl i parameter: '/X'\r\n");
  EXPECT_EQ(harness.command("dir d:\\missing\\*.*"), "Katalogsti ikke fundet\r\n");
  EXPECT_EQ(harness.command("dir q:"), "Ulovlig diskbetegnelse\r\n");
}

// The adjustments among the switches and the stored defaults, one row per rule.
TEST(DirOptionsTest, SwitchesSettleAmongThemselvesAndReplaceTheDefaults) {
  struct Case {
    uint16_t given;
    uint16_t storedBefore;
    uint16_t expected;
    uint16_t storedAfter;
  };
  const Case cases[] = {
      {0, 0x0011, 0x0011, 0x0011},                                         // none: the start defaults
      {dirPause | dirNoPause, 0x0011, dirNoPause, 0x0011},                 // N cancels P
      {dirWide | dirLong, 0x0011, dirLong, 0x0011},                        // L cancels W
      {dirSystemOnly | dirOrdinaryOnly, 0x0011, dirOrdinaryOnly, 0x0011},  // D cancels S
      {dirWide, dirSystemOnly, dirWide, dirSystemOnly},                    // never merged with the defaults
      {dirWide | dirRemember, 0x0011, dirWide | dirRemember, dirWide},     // R stores, then lists
      {dirWide | dirStoreOnly, 0x0011, dirWide | dirStoreOnly, dirWide},   // C stores only
      {dirRemember, 0x0011, dirRemember, 0},                               // R alone stores nothing set
      {dirWide | dirLong | dirStoreOnly, 0x0011, dirLong | dirStoreOnly, dirLong},  // stored settled
  };
  for (const Case& c : cases) {
    resetShellState();
    shell.dirDefaultOptions = c.storedBefore;
    EXPECT_EQ(adjustDirOptions(c.given), c.expected) << "given " << c.given;
    EXPECT_EQ(shell.dirDefaultOptions, c.storedAfter) << "given " << c.given;
  }
}

}  // namespace
}  // namespace zebsh::testing
