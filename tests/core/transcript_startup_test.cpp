// Start-up and EXIT as a user meets them: the banner, the tail's switches, the refused release
// and the second console.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/console_lock.h"
#include "host/host.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
#include "transcript.h"

namespace zebsh::testing {
namespace {

const std::string verLine = "Tarvex Vela Release 6.0\r\r\n";

TEST(StartupTranscript, BannerPromptAndExit) {
  ShellHarness harness;
  // This calls run directly because runSession would cut off the banner that is being checked.
  const RunResult result = harness.run("", "exit\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, banner + defaultPrompt + typedLine("exit"));
}

TEST(StartupTranscript, TailSwitches) {
  struct Case {
    const char* tail;
    std::string output;
  };
  const Case cases[] = {
      {"/C ver", verLine},
      {"/c ver", verLine},
      {"/Cver", verLine},
      {"/E:512 /C ver", verLine},
      {"/C", ""},
      // Without /C the tail's command runs unechoed before the first prompt.
      {"/X ver", banner + verLine + defaultPrompt + typedLine("exit")},
      {"ver", banner + verLine + defaultPrompt + typedLine("exit")},
  };
  for (const Case& c : cases) {
    ShellHarness harness;
    // The typed exit is needed only by the rows without /C, which go on to a prompt. With /C the
    // shell ends by itself and shows neither banner nor prompt.
    const RunResult result = harness.run(c.tail, "exit\r");
    EXPECT_EQ(result.exitCode, 0) << c.tail;
    EXPECT_EQ(result.output, c.output) << c.tail;
  }
}

TEST(StartupTranscript, ReleaseBelowSixIsRefused) {
  struct Case {
    uint16_t release;
    int exitCode;
    std::string output;
  };
  // Bit 9 is 0x0200. Without it 0x1650 becomes 0x1450 and passes, while 0x1640 becomes 0x1440 and
  // is refused, although as a plain number it is above 0x1450.
  const Case cases[] = {
      {0x1450, 0, verLine},
      {0x1650, 0, verLine},  // bit 9 does not count
      {0x1640, 255, "Kr{ver Tarvex 6.0\r\r\n"},
      {0x1000, 255, "Kr{ver Tarvex 6.0\r\r\n"},
  };
  for (const Case& c : cases) {
    ShellHarness harness;
    harness.config().release = c.release;
    const RunResult result = harness.run("/C ver");
    EXPECT_EQ(result.exitCode, c.exitCode) << std::hex << c.release;
    EXPECT_EQ(result.output, c.output) << std::hex << c.release;
  }
}

TEST(StartupTranscript, ASecondConsoleIsRefusedUntilTheFirstExits) {
  ShellHarness harness;
  // The first console: a platform on the same host queues, whose shell holds the token.
  platform::Platform first(harness.config(), std::make_unique<platform::ScriptedConsole>(),
                           platform::makeFixedClock({}));
  // The shell code works on whichever platform is bound, so this makes the lock below belong to
  // the first console.
  host::bind(&first, &first);
  ASSERT_EQ(takeConsoleLock(), 0);
  uint8_t firstShellsBlock[host::queueBlockSize];
  // Both shells share the one global shell state in this process. The first shell's queue block is
  // saved because the second run may overwrite it.
  std::memcpy(firstShellsBlock, shell.consoleQueueBlock, sizeof firstShellsBlock);

  const RunResult refused = harness.run("", "exit\r");
  EXPECT_EQ(refused.exitCode, 1);
  // The refusal comes after the banner but before any prompt, so the typed exit is not echoed.
  EXPECT_EQ(refused.output, banner + "ZEB kan kun bruges fra een konsol ad gangen");

  host::bind(&first, &first);
  // The first shell's block must be back in place before the release, which has to act for the
  // first console and not for the refused one.
  std::memcpy(shell.consoleQueueBlock, firstShellsBlock, sizeof firstShellsBlock);
  releaseConsoleLock();  // the first shell's EXIT
  // This drops the pointers to the local platform before the harness starts its next shell.
  host::bind(nullptr, nullptr);
  EXPECT_EQ(harness.run("/C ver").exitCode, 0);
}

TEST(StartupTranscript, ExitEndsTheShellWhateverFollows) {
  ShellHarness harness;
  // Neither a second prompt nor a version line may appear: the command after the exclamation mark
  // is dropped together with the rest of the line.
  const RunResult result = harness.run("", "exit now!ver\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, banner + defaultPrompt + typedLine("exit now!ver"));
}

}  // namespace
}  // namespace zebsh::testing
