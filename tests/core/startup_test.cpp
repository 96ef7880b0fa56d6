// Start-up: the start-up text built from the command tail, the release check, and the console
// token that only one shell at a time may hold.
#include "core/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::runShell;

std::string startupText() { return reinterpret_cast<const char*>(shell.inputBuffer); }

TEST(StartupText, TailSwitchesAndTheAppendedCommand) {
  struct Case {
    const char* tail;
    const char* text;
  };
  const Case cases[] = {
      {"", "!echo on"},
      {"autoexec", "autoexec!echo on"},
      {"/C dir", "dir!exit"},
      {"/c dir", "dir!exit"},
      {"/Cdir", "dir!exit"},
      {"/C", "!exit"},
      {"/E:512 /C ver", "ver!exit"},
      {"/X ver", "ver!echo on"},
      {"/Xver", "ver!echo on"},
      {"  /  dir", "dir!echo on"},   // a lone switch character, then the command
      {"dir /C", "dir /C!echo on"},  // switches count only before the command
  };
  for (const Case& c : cases) {
    FakeHost host;
    initialiseShell(c.tail);
    EXPECT_EQ(startupText(), c.text) << "tail '" << c.tail << "'";
    EXPECT_EQ(shell.pendingText, reinterpret_cast<char*>(shell.inputBuffer));
  }
}

TEST(StartupText, ALongTailIsCutSoTheEndingStillFits) {
  FakeHost host;
  initialiseShell(std::string(127, 'a').c_str());
  EXPECT_EQ(startupText(), std::string(123, 'a') + "!echo on");
}

TEST(StartupSettings, SwitchCharacterOtherThanSlashMakesTheSeparatorASlash) {
  FakeHost host;
  host.switchChar = '-';
  initialiseShell("");
  EXPECT_EQ(shell.pathSeparator, '/');
  EXPECT_STREQ(shell.pathSeparatorText, "/");
}

TEST(ConsoleToken, FirstShellMakesTheQueueAndExitGivesTheTokenBack) {
  FakeHost host;
  EXPECT_EQ(runShell(host, "/C"), 0);
  EXPECT_TRUE(host.consoleQueueExists);
  EXPECT_EQ(host.consoleTokens(), 1) << "EXIT wrote the token back";
}

TEST(Exit, HandsTheBreakSettingToTheHost) {
  FakeHost host;
  host.lines = {"break off", "exit"};
  EXPECT_EQ(runShell(host, ""), 0);
  EXPECT_EQ(host.breakChecking, 0);
  FakeHost second;
  EXPECT_EQ(runShell(second, "/C"), 0);
  EXPECT_EQ(second.breakChecking, 1);
}

}  // namespace
}  // namespace zebsh
