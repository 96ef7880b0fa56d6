// The command cycle: splitting a line into single commands, the recovery actions, and breaks
// that arrive at the prompt, during start-up or for another process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_cycle.h"
#include "core/command_input.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::runShell;

struct Split {
  std::vector<std::string> commands;
  bool pipe = false;
};

Split splitAll(std::string text) {
  Split result;
  shell.pipePending = false;
  char* rest = text.data();
  while (*rest != '\0') {
    char command[commandLineSize];
    rest = splitCommand(rest, command);
    result.commands.emplace_back(command);
  }
  result.pipe = shell.pipePending;
  return result;
}

TEST(Splitting, SeparatorsOutsideQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> commands;
    bool pipe;
  };
  const Case cases[] = {
      {"dir!ver", {"dir", "ver"}, false},
      {"dir//ver", {"dir", "ver"}, false},
      {"dir / /ver", {"dir / /ver"}, false},
      {"dir|more", {"dir", "more"}, true},
      {"dir  !  ver ", {"dir  ", "ver "}, false},  // blanks after a separator are skipped
      {"echo \"a!b\"!ver", {"echo \"a!b\"", "ver"}, false},
      {"echo \"a//b|c\"", {"echo \"a//b|c\""}, false},
      {"a!!b", {"a", "", "b"}, false},
      {"echo \"open!ver", {"echo \"open!ver"}, false},  // an open quote runs to the end
  };
  for (const Case& c : cases) {
    const Split split = splitAll(c.line);
    EXPECT_EQ(split.commands, c.commands) << c.line;
    EXPECT_EQ(split.pipe, c.pipe) << c.line;
  }
}

TEST(Splitting, QuoteStateStartsAfreshForEachCommand) {
  // The quote opened in the first command does not carry over into the second.
  const Split split = splitAll("a\"b\"c\"!d!e");
  EXPECT_EQ(split.commands, (std::vector<std::string>{"a\"b\"c\"!d!e"}));
  EXPECT_EQ(splitAll("a\"!\"b!c!d").commands, (std::vector<std::string>{"a\"!\"b", "c", "d"}));
}

TEST(Splitting, ACommandLongerThanTheCommandBufferIsCut) {
  const Split split = splitAll(std::string(200, 'x') + "!ver");
  ASSERT_EQ(split.commands.size(), 2u);
  EXPECT_EQ(split.commands[0], std::string(commandLineSize - 1, 'x'));
  EXPECT_EQ(split.commands[1], "ver");
}

TEST(Recovery, EachCodeHasItsAction) {
  struct Case {
    uint16_t code;
    const char* output;
  };
  const Case cases[] = {
      {0, ""},
      {2, "\r\r\nFor mange batch-niveauer\r\n"},
      {MemoryExhausted, "\r\r\nFor mange batch-niveauer\r\n"},
      {NameTooLong, "Filnavn for langt\r\n"},
      {7, "\r\r\nLONGJMP Error 7\r\r\n"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    shell.newlineOwed = true;
    recover(c.code);
    EXPECT_EQ(host.output(), c.output) << c.code;
    EXPECT_EQ(shell.newlineOwed, c.code == 0) << c.code;
  }
}

TEST(Recovery, AbortClosesTheFirstTwoCommandHandles) {
  FakeHost host;
  recover(Abort);
  EXPECT_EQ(host.closedHandles, (std::vector<uint8_t>{5, 6}));
  EXPECT_EQ(host.output(), "");
}

TEST(Recovery, RaisingZeroRaisesAbort) {
  uint16_t code = 0;
  try {
    raiseRecovery(0);
  } catch (const RecoveryExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, Abort);
}

TEST(Breaks, BeforeTheFirstTurnAreHeldAndDoNotLoseTheStartupCommand) {
  FakeHost host;
  host.breakPending = true;  // Ctrl-C while the shell starts up: taken when it reads its settings
  EXPECT_EQ(runShell(host, "/C ver"), 0);
  EXPECT_FALSE(host.breakPending) << "the break reached the shell during start-up";
  EXPECT_EQ(host.closedHandles, (std::vector<uint8_t>{5, 6})) << "the first turn was abandoned with Abort";
  EXPECT_NE(host.output().find("Tarvex Orto Release"), std::string::npos) << host.output();
}

TEST(Breaks, ForAnotherProcessAskTheHostToEndIt) {
  FakeHost host;
  shell.programSegment = 0x1000;
  shell.recoveryPointRecorded = true;
  host.currentProcessSegment = 0x4000;
  EXPECT_TRUE(onBreak());
  EXPECT_EQ(shell.lastReturnCode, 0);
}

// A break that arrives while a command's clean-up runs during the exit must not leave from
// inside that clean-up (which would end the program); the command is abandoned already.
TEST(Breaks, DuringTheUnwindingOfAnAbandonedCommandAreAbsorbed) {
  FakeHost host;
  shell.programSegment = host.currentProcessSegment;
  shell.recoveryPointRecorded = true;
  struct CleanUpThatSeesABreak {
    bool* answer;
    ~CleanUpThatSeesABreak() { *answer = onBreak(); }
  };
  bool answer = true;
  uint16_t code = 0;
  try {
    CleanUpThatSeesABreak cleanUp{&answer};
    raiseRecovery(NameTooLong);
  } catch (const RecoveryExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, NameTooLong) << "the exit in flight is the one that arrives";
  EXPECT_FALSE(answer);
}

TEST(Cycle, TheFirstConsoleReadOffersNoTemplateAndLaterReadsThePreviousLine) {
  FakeHost host;
  host.lines = {"rem one", "rem two", "exit"};
  EXPECT_EQ(runShell(host, std::string(120, 'z').c_str()), 0);
  ASSERT_EQ(host.templates.size(), 3u);
  EXPECT_EQ(host.templates[0], "");
  EXPECT_EQ(host.templates[1], "rem one");
  EXPECT_EQ(host.templates[2], "rem two");
}

}  // namespace
}  // namespace zebsh
