// A file is never copied onto itself, under any spelling of its name: the copy is refused and
// the file keeps every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "copy/copy_fixture.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

// COPY prints this directly before its count line, so the tests expect it joined to countLine(0):
// a refused copy counts no file.
const std::string refused = "Fil kan ikke kopieres til sig selv\r\n";

// Both files are read back after each command, whichever one it names, so damage shows under the
// spelling that caused it. "copy c:\x.txt" gives no destination: the target becomes x.txt in the
// current directory, which is the source again.
TEST(CopySameFileTest, HostFileUnderEverySpelling) {
  ShellHarness harness;
  fs::create_directories(harness.hostPath('C', "work"));
  const std::string content = patternBytes(5000, 4);
  harness.writeHostFile('C', "x.txt", content);
  harness.writeHostFile('C', "work/w.txt", content);
  for (const std::string command :
       {"copy x.txt x.txt", "copy x.txt X.TXT", "copy x.txt c:x.txt", "copy x.txt c:\\x.txt",
        "copy x.txt .\\x.txt", "copy x.txt work\\..\\x.txt", "copy x.txt x.txt;secret", "copy x.txt x.txt.",
        "copy c:\\x.txt", "copy c:\\work\\w.txt work\\w.txt", "copy work\\w.txt c:\\work\\..\\work\\w.txt"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(harness.command(command), refused + countLine(0));
    EXPECT_EQ(harness.readHostFile('C', "x.txt"), content);
    EXPECT_EQ(harness.readHostFile('C', "work/w.txt"), content);
  }
}

TEST(CopySameFileTest, FromInsideASubdirectory) {
  ShellHarness harness;
  fs::create_directories(harness.hostPath('C', "work"));
  harness.writeHostFile('C', "work/w.txt", "precious");
  // The ! separates commands within one run, so the cd still holds for both copies. The last copy
  // names no destination and therefore writes to the current directory, work, where w.txt meets
  // itself.
  const RunResult result = harness.run("/C cd work!copy w.txt c:\\work\\w.txt!copy c:\\work\\*.txt");
  EXPECT_NE(result.output.find(refused + countLine(0)), std::string::npos) << result.output;
  // A derived destination that meets the source itself ends the command.
  EXPECT_NE(result.output.find("C:\\WORK\\W.TXT\r\r\n" + refused + countLine(0)), std::string::npos)
      << result.output;
  EXPECT_EQ(harness.readHostFile('C', "work/w.txt"), "precious");
}

TEST(CopySameFileTest, DriveThatStandsForAnother) {
  ShellHarness harness;
  fs::create_directories(harness.hostPath('C', "work"));
  harness.writeHostFile('C', "work/w.txt", "precious");
  // After the cd, E: stands for C:\WORK. The first two copies reach the same w.txt from either
  // side, the second with its file name taken from the source; the third targets the root of C:, a
  // different file, and must succeed.
  const RunResult result = harness.run(
      "/C cd e:=c:\\work!copy e:w.txt c:\\work\\w.txt!copy c:\\work\\w.txt e:!copy e:w.txt c:\\w.txt");
  // One unbroken string ties the results to their order: refused, refused, one copied.
  EXPECT_NE(result.output.find(refused + countLine(0) + refused + countLine(0) + countLine(1)),
            std::string::npos)
      << result.output;
  EXPECT_EQ(harness.readHostFile('C', "work/w.txt"), "precious");
  EXPECT_EQ(harness.readHostFile('C', "w.txt"), "precious");
}

TEST(CopySameFileTest, ZebFileUnderEverySpelling) {
  ShellHarness harness;
  harness.addZebDrive('A', "8in-sssd");
  const std::string content = patternBytes(3000, 8);
  harness.writeHostFile('C', "abcdefgh.ij", content);
  ASSERT_EQ(harness.command("copy abcdefgh.ij a:"), countLine(1));
  // A ZEB entry holds eight name and three type characters: abcdefghij is the same entry.
  for (const std::string command : {"copy a:abcdefgh.ij a:abcdefgh.ij", "copy a:abcdefgh.ij a:\\abcdefgh.ij",
                                    "copy a:abcdefgh.ij a:ABCDEFGHIJ", "copy a:abcdefgh.ij a:abcdefgh.ij;pw",
                                    "copy a:abcdefghij a:abcdefgh.ij"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(harness.command(command), refused + countLine(0));
  }
  harness.config().currentDrive = 'A';
  EXPECT_EQ(harness.command("copy abcdefgh.ij a:abcdefgh.ij"), refused + countLine(0));
  // Copying out to C: makes the bytes comparable. 3000 is 23 records of 128 plus 56 bytes, so
  // equality also shows that the exact length was kept.
  EXPECT_EQ(harness.command("copy a:abcdefgh.ij c:back.ij"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "back.ij"), content);
}

TEST(CopySameFileTest, LaterSourceThatIsTheDestinationIsSkipped) {
  ShellHarness harness;
  harness.writeHostFile('C', "a", "A");
  harness.writeHostFile('C', "b", "B");
  // Writing "A" to b destroys its old content before b is reached as a source, so b and .\b are
  // both skipped with the message. The join still counts as one file.
  EXPECT_EQ(harness.command("copy a+b+.\\b b"),
            "A\r\r\nB\r\r\nContent of destination lost before copy\r\n.\\B\r\r\n"
            "Content of destination lost before copy\r\n" +
                countLine(1));
  // Only the first source's "A" remains, followed by the single end mark that a text join adds.
  EXPECT_EQ(harness.readHostFile('C', "b"), "A\x1A");
}

}  // namespace
}  // namespace zebsh::testing
