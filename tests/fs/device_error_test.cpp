// The Abort/Retry/Ignore/Fail dialogue.
#include "fs/device_error.h"

#include <gtest/gtest.h>

#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;

// Each row gives the allowed bits, the keys typed, the answer, the question's wording and how
// often it is put. The rows show 10h adding Retry, 20h Ignore and 08h Fail, while Abort is offered
// even with 00h. Either letter case counts.
TEST(DeviceDialogue, OffersOnlyTheAllowedAnswers) {
  const struct {
    uint8_t allowed;
    const char* keys;
    DeviceAnswer answer;
    const char* question;
    int asked;
  } cases[] = {
      {0x30, "a", answerAbort, "Abort, Retry, Ignore ? ", 1},
      {0x30, "R", answerRetry, "Abort, Retry, Ignore ? ", 1},
      {0x30, "i", answerIgnore, "Abort, Retry, Ignore ? ", 1},
      {0x30, "fxI", answerIgnore, "Abort, Retry, Ignore ? ", 3},
      {0x10, "Ir", answerRetry, "Abort, Retry ? ", 2},
      {0x38, "f", answerFail, "Abort, Retry, Ignore, Fail ? ", 1},
      {0x00, "rA", answerAbort, "Abort ? ", 2},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.keys = c.keys;
    EXPECT_EQ(askDeviceAction(c.allowed), c.answer) << c.keys;
    std::string expected;
    for (int i = 0, k = 0; i < c.asked; ++i) expected += std::string(c.question) + c.keys[k++] + "\r\n";
    EXPECT_EQ(host.console(), expected) << c.keys;
    EXPECT_FALSE(host.keysRanOut);
  }
}

// Direction 1 reads as writing and 0 as reading. The last two rows name neither drive nor
// direction; the server number, 2Ah, comes out in hex there, and FFh in the other rows prints no
// server.
TEST(DeviceDialogue, NamesTheErrorTheDirectionAndTheDrive) {
  const struct {
    int16_t error;
    uint8_t direction;
    uint8_t drive;
    uint8_t server;
    const char* line;
  } cases[] = {
      {-19, 1, 0, 0xFF, "Write protect error writing drive A"},
      {-20, 0, 1, 0xFF, "I/O error  reading drive B"},
      {-21, 0, 2, 0xFF, "Not ready error reading drive C"},
      {-23, 0, 0, 0xFF, "Data error reading drive A"},
      {-25, 0, 0, 0xFF, "Seek error reading drive A"},
      {-26, 0, 0, 0xFF, "Bad media type reading drive A"},
      {-27, 0, 0, 0xFF, "Sector not found reading drive A"},
      {-31, 1, 3, 0xFF, "I/O error  writing drive D"},
      {-73, 0, 0, 0xFF, "Password Error"},
      {-76, 0, 0, 0x2A, "Server 2A:: Network Request has Timed-Out"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.keys = "a";
    EXPECT_EQ(reportDeviceError(c.error, 0x30, c.drive, c.direction, c.server), answerAbort);
    EXPECT_EQ(host.console(), std::string("\r\n") + c.line + "\r\nAbort, Retry, Ignore ? a\r\n") << c.error;
  }
}

// Entries 0 and 1 stand for a redirected command. The dialogue must still reach the console, then
// put 7 and 9 back, or the command would lose its redirection.
TEST(DeviceDialogue, TalksToTheConsoleWhileOutputIsRedirected) {
  FakeHost host;
  host.handleTable[0] = 7;
  host.handleTable[1] = 9;
  host.keys = "r";
  EXPECT_EQ(reportDeviceError(-23, 0x30, 0, 0, 0xFF), answerRetry);
  EXPECT_NE(host.console().find("Data error reading drive A"), std::string::npos);
  EXPECT_TRUE(host.redirected().empty());
  EXPECT_EQ(host.handleTable[0], 7);
  EXPECT_EQ(host.handleTable[1], 9);
}

// No keys are supplied for the first report: with a command running and Fail allowed, the error
// must be answered without a question. The same call asks once the flag is off.
TEST(DeviceDialogue, FailsSilentlyInsideACommandWhenFailIsAllowed) {
  FakeHost host;
  shell.commandRunning = true;
  EXPECT_EQ(reportDeviceError(-21, 0x38, 0, 0, 0xFF), answerFail);
  EXPECT_TRUE(host.console().empty());
  shell.commandRunning = false;
  host.keys = "f";
  EXPECT_EQ(reportDeviceError(-21, 0x38, 0, 0, 0xFF), answerFail);
  EXPECT_NE(host.console().find("Abort, Retry, Ignore, Fail ? f"), std::string::npos);
}

}  // namespace
}  // namespace zebsh
