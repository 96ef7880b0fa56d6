// COPY from and to character devices: the console read in text mode, binary device reads
// refused, no end mark or stamp on a device destination, and a device that runs dry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "copy/copy_fixture.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

TEST(CopyDevicesTest, ConsoleIsReadAsTextUntilCtrlZ) {
  ShellHarness harness;
  const RunResult result = harness.run("/C copy con typed.txt", "first line\rsecond\r\x1A\r");
  EXPECT_NE(result.output.find(countLine(1)), std::string::npos) << result.output;
  const std::string typed = harness.readHostFile('C', "typed.txt");
  EXPECT_EQ(typed.substr(0, 10), "first line");
  EXPECT_NE(typed.find("second"), std::string::npos);
  ASSERT_FALSE(typed.empty());
  EXPECT_EQ(typed.back(), '\x1A');
  EXPECT_EQ(typed.find('\x1A'), typed.size() - 1) << "one end mark, at the end";
}

TEST(CopyDevicesTest, ConsoleInputThatEndsWithoutCtrlZEndsTheCopy) {
  ShellHarness harness;
  const RunResult result = harness.run("/C copy con: typed.txt", "only line\r");
  EXPECT_NE(result.output.find(countLine(1)), std::string::npos) << result.output;
  EXPECT_EQ(harness.readHostFile('C', "typed.txt").substr(0, 9), "only line");
}

TEST(CopyDevicesTest, BinaryReadsFromADeviceAreRefused) {
  ShellHarness harness;
  EXPECT_EQ(harness.command("copy /b con x.txt"), "Cannot do binary reads from a device\r\n" + countLine(0));
  EXPECT_FALSE(fs::exists(harness.hostPath('C', "x.txt")));
}

TEST(CopyDevicesTest, FileToConsoleWithoutEndMark) {
  ShellHarness harness;
  harness.writeHostFile('C', "show.txt", std::string("shown\r\n\x1Ahidden", 13));
  // A device destination makes the copy a text copy, and a device gets no end mark.
  EXPECT_EQ(harness.command("copy show.txt con"), "shown\r\n" + countLine(1));
  EXPECT_EQ(harness.command("copy show.txt con /a"), "shown\r\n\x1A" + countLine(1));
  EXPECT_EQ(harness.command("copy /b show.txt con:"), std::string("shown\r\n\x1Ahidden", 13) + countLine(1));
}

TEST(CopyDevicesTest, NulReadsEmptyAndSwallowsWrites) {
  ShellHarness harness;
  harness.writeHostFile('C', "some.txt", "some text");
  EXPECT_EQ(harness.command("copy nul empty.txt"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "empty.txt"), "\x1A");
  EXPECT_EQ(harness.command("copy some.txt nul"), countLine(1));
  EXPECT_EQ(harness.command("copy some.txt+some.txt nul:"), "SOME.TXT\r\r\nSOME.TXT\r\r\n" + countLine(1));
}

TEST(CopyDevicesTest, SerialLineInAndOut) {
  ShellHarness harness;
  const fs::path line = harness.root() / "serial";
  {
    std::ofstream(line, std::ios::binary) << std::string(
        "abc\x1A"
        "def",
        7);
  }
  harness.config().auxFile = line.string();
  // Read a byte at a time up to the end mark; the rest of the command reads that way too.
  EXPECT_EQ(harness.command("copy aux: got.txt"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "got.txt"), "abc\x1A");
  harness.writeHostFile('C', "send.txt", "sent");
  EXPECT_EQ(harness.command("copy /b send.txt com1"), countLine(1));
  std::ifstream in(line, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("sent"), std::string::npos) << written;
}

}  // namespace
}  // namespace zebsh::testing
