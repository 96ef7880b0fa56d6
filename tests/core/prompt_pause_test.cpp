// Prompt codes and PAUSE, where the host's side (the handle table, the device word) matters.
#include <gtest/gtest.h>

#include <string>

#include "commands/commands.h"
#include "core/prompt.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;

// A case passes only if the text written is exactly the expected string, so unknown codes must add
// nothing, not even the dollar sign. A fresh host per case keeps earlier output out of the
// comparison.
TEST(PromptCodes, EachCodeAndItsCaseInsensitiveLetter) {
  struct Case {
    const char* templateText;
    const char* output;
  };
  const Case cases[] = {
      {"(ZEB) $u$p$g", "(ZEB) 3D:\\GAMES\\OLD>"},
      {"$$$_$b$e$h$l$n$G", "$\r\n|\x1b\b \b<D>"},
      {"$d", "S|n  1-01-1980"},  // the fake's clock: format 0 with "-"
      {"$t", " 0:00:00.00"},
      {"$v", "Tarvex Orto Release \r\r\n"},
      {"$x$", ""},  // an unknown code and a lone "$" print nothing
      {"a$Pb", "aD:\\GAMES\\OLDb"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.directory = "GAMES\\OLD";
    host.countryInfo(shell.countryInfo);
    // Drives count from 0 for A, so 3 appears as D. The user number is also 3 and gives the digit
    // before the drive in "3D:\GAMES\OLD>".
    shell.currentDrive = 3;
    shell.currentUser = 3;
    printPromptTemplate(c.templateText);
    EXPECT_EQ(host.output(), c.output) << c.templateText;
  }
}

TEST(PromptCodes, DirectoryKeepsTheSeparatorsTheHostReports) {
  FakeHost host;
  host.directory = "X\\Y";
  // The separator is held both as a character and as a string, so both are changed together. Only
  // the one after the drive comes from the shell. The backslash inside X\Y passes through
  // unchanged, giving "A:/X\Y".
  shell.pathSeparator = '/';
  shell.pathSeparatorText[0] = '/';
  printPromptTemplate("$p");
  EXPECT_EQ(host.output(), "A:/X\\Y");
}

TEST(PromptDisplay, AnInterruptedDisplayMakesTheNextOneUseTheFallback) {
  FakeHost host;
  shell.echoOn = true;
  shell.currentDrive = 1;
  host.directoryFails = true;  // the directory lookup is abandoned with Abort
  EXPECT_THROW(showPrompt(), RecoveryExit);
  host.directoryFails = false;
  // The abandoned display may already have written part of the prompt, and output() would still
  // include it.
  host.writes.clear();
  showPrompt();
  EXPECT_EQ(host.output(), "B>");
  host.writes.clear();
  // The fallback serves one display only: once "B>" has completed, the full prompt returns.
  showPrompt();
  EXPECT_EQ(host.output(), "(ZEB) 0B:\\>");
  shell.echoOn = false;
  host.writes.clear();
  showPrompt();
  EXPECT_EQ(host.output(), "");
}

TEST(Pause, ReadsItsKeyFromTheConsoleEvenWhenInputIsRedirected) {
  FakeHost host;
  // The value 7 differs from the console's entry 1, so both the detour and the restoration can be
  // seen.
  host.handleTable[0] = 7;  // standard input is a file
  host.keys = "x";
  char none[1] = {};
  pauseCommand(none, none);
  EXPECT_EQ(host.keyEntries, std::vector<uint8_t>{1}) << "the key came through the console's entry";
  EXPECT_EQ(host.handleTable[0], 7) << "and standard input was put back";
  // The message is 36 characters long. The first carriage return goes back to its start, 36 blanks
  // cover it, and the second leaves the cursor in the first column.
  EXPECT_EQ(host.output(), "Tryk p} en tast n}r du er klar . . .\r" + std::string(36, ' ') + "\r");
}

TEST(Pause, DoesNothingWhenOutputIsNotTheConsole) {
  FakeHost host;
  host.deviceWords[1] = 0x02;  // handle 1 is a file, not the console
  host.keys = "x";
  char none[1] = {};
  pauseCommand(none, none);
  EXPECT_EQ(host.output(), "");
  // The waiting key must stay unread, so PAUSE has to test the output device before it reads.
  EXPECT_EQ(host.keysRead, 0u);
}

TEST(Pause, CtrlCInterruptsLikeCtrlBreakAndStillPutsInputBack) {
  FakeHost host;
  host.handleTable[0] = 7;
  host.keys = "\x03";
  char none[1] = {};
  try {
    pauseCommand(none, none);
    // FAIL returns from the test, so the checks after the handler run only when the exception was
    // thrown and caught.
    FAIL() << "Ctrl-C should interrupt";
  } catch (const RecoveryExit& exit) {
    EXPECT_EQ(exit.code, Abort);
  }
  EXPECT_EQ(shell.lastReturnCode, 0x100);
  // PAUSE left through an exception here, so its restoring of standard input must also happen
  // while the stack unwinds.
  EXPECT_EQ(host.handleTable[0], 7);
}

}  // namespace
}  // namespace zebsh
