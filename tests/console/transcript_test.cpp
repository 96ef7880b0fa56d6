// The console layer inside the whole shell: messages as a user sees them after real commands.
#include <gtest/gtest.h>

#include <string>

#include "support/shell_harness.h"

namespace zebsh {
namespace {

using testing::ShellHarness;

TEST(ConsoleTranscript, UnknownSwitchIsShownAsTyped) {
  ShellHarness shell;
  EXPECT_EQ(shell.command("dir /x"), "Fejl i parameter: '/x'\r\n");
  EXPECT_EQ(shell.command("dir /X"), "Fejl i parameter: '/X'\r\n");
}

TEST(ConsoleTranscript, TokenLimitDecidesBetweenSearchAndNameTooLong) {
  ShellHarness shell;
  const std::string name66(66, 'a');
  EXPECT_EQ(shell.command("type " + name66), "Fil ikke fundet\r\n");
  EXPECT_EQ(shell.command("type " + name66 + "a"), "Filnavn for langt\r\n");
}

TEST(ConsoleTranscript, OverlongWildcardPatternRenamesNothing) {
  ShellHarness shell;
  shell.writeHostFile('C', "LETTER.TXT", "x");
  EXPECT_EQ(shell.command("ren letter.txt ABCDEFGHIJKL*X"), "Filnavn for langt\r\n");
  EXPECT_EQ(shell.readHostFile('C', "LETTER.TXT"), "x");
}

}  // namespace
}  // namespace zebsh
