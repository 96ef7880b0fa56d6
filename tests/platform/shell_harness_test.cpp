// The in-process shell that every suite uses: it must run the shell to its end, capture the
// console, and keep harnesses apart.
#include "support/shell_harness.h"

#include <gtest/gtest.h>

namespace zebsh::testing {
namespace {

TEST(ShellHarness, RunsTheShellToItsEndWithScriptedInput) {
  ShellHarness harness;
  EXPECT_EQ(harness.command("ver"), "Tarvex Vela Release 6.0\r\r\n");
  // The command line is empty, so the shell takes its commands from the second argument, with \r
  // ending the line as Enter does. Nothing follows ver, and run must still return.
  const RunResult typed = harness.run("", "ver\r");
  EXPECT_EQ(typed.exitCode, 0) << "input that runs out ends the shell as EXIT does";
  EXPECT_NE(typed.output.find(">ver\r\r\nTarvex Vela Release 6.0"), std::string::npos) << typed.output;
  // The change comes after two runs on the same harness, so the next run must pick it up: ver,
  // which worked above, now ends with 255.
  harness.config().release = 0x1440;
  EXPECT_EQ(harness.run("/C ver").exitCode, 255);
}

TEST(ShellHarness, HarnessesShareNothing) {
  ShellHarness first, second;
  EXPECT_NE(first.root(), second.root());
  EXPECT_NE(first.config().queueDirectory, second.config().queueDirectory);
  first.writeHostFile('C', "SUB/A.TXT", "a");
  EXPECT_EQ(first.readHostFile('C', "SUB/A.TXT"), "a");
  // The same drive letter and DOS name must lead to a different host file in each harness.
  EXPECT_FALSE(std::filesystem::exists(second.hostPath('C', "SUB/A.TXT")));
  const auto d = first.addDosDrive('D', "LABEL");
  EXPECT_TRUE(std::filesystem::is_directory(d));
  // Declared outside the block so the path outlives the harness it came from.
  std::filesystem::path goneRoot;
  {
    ShellHarness gone;
    gone.writeHostFile('C', "X.TXT", "x");
    goneRoot = gone.root();
    std::filesystem::permissions(gone.hostPath('C', "X.TXT"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  }
  EXPECT_FALSE(std::filesystem::exists(goneRoot)) << "removed with its read-only files";
}

}  // namespace
}  // namespace zebsh::testing
