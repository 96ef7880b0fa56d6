// What batch lines ask of the host. The reader, for a DOS file: one read per refill of its
// buffer, a seek only where the reading does not go on from the last read, and a refill
// abandoned on the way (a device error answered Abort) leaves nothing that is taken for the
// file's bytes. ECHO: one write for its text and line end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "batch/batch_levels.h"
#include "batch/batch_reader.h"
#include "commands/commands.h"
#include "shell/arena.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh::testing {
namespace {

constexpr uint16_t jobHandle = 7;

// The fake host with one file behind it, read and sought through a position of its own.
class OneFileHost : public FakeHost {
 public:
  explicit OneFileHost(std::string bytes) : bytes_(std::move(bytes)) {}

  int16_t openFile(const char*, uint8_t) override {
    place_ = 0;
    return jobHandle;
  }
  int16_t closeFile(uint16_t) override { return 0; }
  int32_t readFile(uint16_t, void* buffer, uint16_t count) override {
    ++reads;
    if (reads == abortedRead) raiseRecovery(Abort);
    const std::size_t given = std::min<std::size_t>(count, bytes_.size() - std::min(place_, bytes_.size()));
    std::memcpy(buffer, bytes_.data() + place_, given);
    place_ += given;
    return static_cast<int32_t>(given);
  }
  int64_t seekFile(uint16_t, uint8_t, int32_t offset) override {
    ++seeks;
    place_ = static_cast<std::size_t>(offset);
    return offset;
  }

  int reads = 0;
  int seeks = 0;
  int abortedRead = 0;  // the read (counted from 1) that is abandoned, 0 for none

 private:
  std::string bytes_;
  std::size_t place_ = 0;
};

// The commands of a job started on JOB.BAT, each followed by "|", up to the level's end; a
// line whose read was abandoned shows as "<abort>". Of the other commands only GOTO runs, the
// first gotoRuns times one is met.
std::string runJob(int gotoRuns = 0) {
  resetArena();
  startBatchLevel("JOB.BAT", "");
  std::string commands;
  while (shell.batchDepth != 0) {
    char buffer[batchLineSize];
    try {
      nextBatchCommand(buffer);
    } catch (const RecoveryExit&) {
      // The job counts as ended by a critical error, so the next turn asks whether to stop it.
      commands += shell.lastReturnCode == endedByCriticalError ? "<abort>|" : "<abort unmarked>|";
      shell.lastReturnCode = 0;
      continue;
    }
    if (shell.batchDepth == 0) break;
    commands += std::string(buffer) + "|";
    if (std::strncmp(buffer, "goto ", 5) == 0 && gotoRuns-- > 0) gotoCommand(buffer + 5, buffer + 4);
  }
  return commands;
}

// Lines of 1 to 40 characters, so line ends fall on every offset of the buffer.
std::string numberedLines(int count, std::string& commands) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    const std::string line = "echo " + std::string(static_cast<std::size_t>(n % 36), '=') + std::to_string(n);
    text += line + "\r\n";
    commands += line + "|";
  }
  return text;
}

TEST(BatchReaderCalls, AFileReadStraightThroughTakesOneReadPerRefillAndOneSeek) {
  std::string expected;
  const std::string text = numberedLines(100, expected);
  OneFileHost host(text);
  EXPECT_EQ(runJob(), expected);
  // Every read fills the buffer but the last two: the rest of the file, and its end.
  ASSERT_NE(text.size() % 128, 0u);
  EXPECT_EQ(host.reads, static_cast<int>(text.size() / 128 + 2));
  EXPECT_EQ(host.seeks, 1);  // the first refill places the new handle
}

TEST(BatchReaderCalls, AGotoBackSeeksOnlyWhereTheBufferDoesNotHoldTheLabel) {
  // The label lies in the first 128 bytes and the GOTO beyond them: each pass back seeks to the
  // start once, and the lines after the label follow on from that read.
  std::string filler;
  for (int n = 0; n < 12; ++n) filler += "rem filler " + std::to_string(n) + "\r\n";
  OneFileHost host(":top\r\necho pass\r\n" + filler + "goto top\r\necho done\r\n");
  const std::string commands = runJob(2);
  std::string pass = "echo pass|";
  for (int n = 0; n < 12; ++n) pass += "rem filler " + std::to_string(n) + "|";
  pass += "goto top|";
  EXPECT_EQ(commands, pass + pass + pass + "echo done|");
  EXPECT_EQ(host.seeks, 3) << "the first placing and two passes back";
}

TEST(BatchReaderCalls, ARefillAbandonedOnTheWayIsReadAgainFromTheFile) {
  std::string expected;
  const std::string text = numberedLines(30, expected);
  OneFileHost host(text);
  host.abortedRead = 2;  // the second refill, in the middle of a line
  const std::string commands = runJob();
  const std::size_t abort = commands.find("<abort>|");
  ASSERT_NE(abort, std::string::npos) << commands;
  // The abandoned line is lost (its start was taken from the first stretch); every line after
  // it comes from the file as it stands, none from bytes the buffer held before.
  const std::string after = commands.substr(abort + 8);
  EXPECT_NE(expected.find(after), std::string::npos) << commands;
  EXPECT_EQ(expected.substr(expected.size() - after.size()), after) << commands;
}

TEST(BatchLineCalls, EchoWritesItsTextAndLineEndAtOnceWhereTheyFit) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{126}, std::size_t{253}, std::size_t{254}}) {
    FakeHost host;
    shell.batchDepth = 1;  // in a batch file "ECHO " and a blank print the blank
    std::string rest = " " + std::string(length, 'e') + " ";
    echoCommand(rest.data() + 1, rest.data());
    const std::string text = rest.substr(1) + "\r\n";
    EXPECT_EQ(host.output(), text) << length;
    EXPECT_EQ(host.writes.size(), length + 3 <= 256 ? 1u : 2u) << length;
  }
}

}  // namespace
}  // namespace zebsh::testing
