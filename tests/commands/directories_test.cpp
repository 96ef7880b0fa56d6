// MD, RD, CD and VOL on host directories and ZEB drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/listing.h"
#include "commands/test_drives.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

const std::string rdFailure = "Fejl i katalogsti, ikke et katalog\r\neller katalog i brug\r\n";

class DirectoriesTest : public ::testing::Test {
 protected:
  ShellHarness harness;
};

TEST_F(DirectoriesTest, MakeAndRemoveSucceedSilently) {
  EXPECT_EQ(harness.command("md work"), "");
  EXPECT_TRUE(hostFileExists(harness, 'C', "WORK"));
  EXPECT_EQ(harness.command("mkdir work\\inner"), "");
  EXPECT_TRUE(hostFileExists(harness, 'C', "WORK/INNER"));
  EXPECT_EQ(harness.command("rd work\\inner!rmdir c:\\work"), "");
  EXPECT_FALSE(hostFileExists(harness, 'C', "WORK"));
}

TEST_F(DirectoriesTest, MakeAndRemoveFailures) {
  harness.writeHostFile('C', "FULL/F.TXT", "f");
  harness.writeHostFile('C', "FILE.TXT", "f");
  addSssdFixture(harness, 'A');
  struct Case {
    const char* commandLine;
    std::string output;
  };
  const Case cases[] = {
      {"md", "Katalogsti mangler\r\n"},
      {"rd", "Katalogsti mangler\r\n"},
      {"md full", "Kan ikke oprette katalog\r\n"},
      {"md nowhere\\new", "Kan ikke oprette katalog\r\n"},
      {"md q:new", "Ulovlig diskbetegnelse\r\n"},
      {"rd full", rdFailure},
      {"rd file.txt", rdFailure},
      {"rd nothing", rdFailure},
      {"rd q:old", "Ulovlig diskbetegnelse\r\n"},
      // ZEB media have no directories: with a ZEB drive current, MD and RD are refused.
      {"a:!md new", "Kan ikke oprette katalog\r\n"},
      {"a:!rd new", rdFailure},
  };
  for (const Case& c : cases) EXPECT_EQ(harness.command(c.commandLine), c.output) << c.commandLine;
  EXPECT_TRUE(hostFileExists(harness, 'C', "FULL/F.TXT"));
}

TEST_F(DirectoriesTest, ChangeDirectoryAndShowIt) {
  harness.writeHostFile('C', "WORK/DEEP/F.TXT", "f");
  harness.addDosDrive('D');
  harness.writeHostFile('D', "OTHER/F.TXT", "f");
  EXPECT_EQ(harness.command("cd"), "C:\\\r\r\n");
  EXPECT_EQ(harness.command("cd work!cd"), "C:\\WORK\r\r\n");
  EXPECT_EQ(harness.command("CD WORK\\DEEP!cd ..!chdir"), "C:\\WORK\r\r\n");
  // Another drive's directory changes without making that drive current.
  EXPECT_EQ(harness.command("cd d:\\other!cd!cd d:"), "C:\\\r\r\nD:\\OTHER\r\r\n");
  EXPECT_EQ(harness.command("cd d:  "), "D:\\\r\r\n");
  // A ZEB drive has only its root.
  addSssdFixture(harness, 'A');
  EXPECT_EQ(harness.command("cd a:"), "A:\\\r\r\n");
}

TEST_F(DirectoriesTest, ChangeDirectoryFailures) {
  struct Case {
    const char* commandLine;
    const char* output;
  };
  const Case cases[] = {
      {"cd nowhere", "Katalogsti ikke fundet\r\n"},
      {"cd 1:", "Ulovlig diskbetegnelse\r\n"},
      {"cd {:\\x", "Ulovlig diskbetegnelse\r\n"},
      {"cd /x", "Fejl i parameter: '/x'\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(harness.command(c.commandLine), c.output) << c.commandLine;
  EXPECT_EQ(harness.command("cd nowhere!cd"), "Katalogsti ikke fundet\r\nC:\\\r\r\n");
}

// The host counts every drive it serves as in use; one assigned by CD joins them.
TEST_F(DirectoriesTest, AllDrivesInUseInDriveOrder) {
  harness.addDosDrive('D');
  harness.writeHostFile('D', "OTHER/F.TXT", "f");
  addSssdFixture(harness, 'A');
  EXPECT_EQ(harness.command("cd d:other!cd /a"), "A:\\\r\r\nC:\\\r\r\nD:\\OTHER\r\r\n");
  EXPECT_EQ(harness.command("cd f:=c:!cd /A"), "A:\\\r\r\nC:\\\r\r\nD:\\\r\r\nF:\\\r\r\n");
}

// The host makes one drive stand for another; CD only hands the form on, and VOL then shows
// the drive that serves.
TEST_F(DirectoriesTest, DriveAssignmentIsHandedToTheHost) {
  harness.writeHostFile('C', "SUB/F.TXT", "f");
  EXPECT_EQ(harness.command("cd e:=c:!vol e:"), "\r\r\nDisk C:  \r\n");
  EXPECT_EQ(harness.command("CD E:=C:!cd f:=e:!vol f:"), "\r\r\nDisk C:  \r\n");
  EXPECT_EQ(harness.command("cd e:=c:!cd e:=!vol e:"), "\r\r\nDisk E:  \r\n");
  EXPECT_NE(harness.command("cd e:=c:!dir e:").find(longEntry("SUB", "", dirColumn, "")), std::string::npos);
}

TEST_F(DirectoriesTest, VolumeLine) {
  addSssdFixture(harness, 'A');
  harness.addZebDrive('B', "hd-4m", "SCRATCH");
  harness.addZebDrive('E', "8in-sssd", "LONGLABELXY");
  EXPECT_EQ(harness.command("vol"), "\r\r\nDisk C:  \r\n");
  EXPECT_EQ(harness.command("vol a:anything"), "\r\r\nDisk A: FIXTURE\r\n");
  EXPECT_EQ(harness.command("vol b:"), "\r\r\nDisk B: SCRATCH\r\n");
  // A label of more than eight characters reads as one word.
  EXPECT_EQ(harness.command("vol e:"), "\r\r\nDisk E: LONGLABELXY\r\n");
  EXPECT_EQ(harness.command("vol 1:"), "Ulovlig diskbetegnelse\r\n");
}

}  // namespace
}  // namespace zebsh::testing
