// Console output gathered into few writes: what reaches the console underneath, and when.
#include "platform/terminal/buffered_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace zebsh::platform {
namespace {

// Every write it is given, one string each; a scripted Ctrl-C for takeBreak.
class RecordingConsole final : public Console {
 public:
  explicit RecordingConsole(std::vector<std::string>& writes) : writes_(writes) {}
  int readKey() override { return 'k'; }
  bool keyWaiting() override { return false; }
  bool inputEnded() override { return false; }
  bool readLine(std::string& line, std::size_t, bool& interrupted) override {
    line = "typed";
    interrupted = false;
    return true;
  }
  // The bytes are copied at once, one string for each call, so a test sees where one write ended
  // and the next began as well as what was written.
  void write(const char* bytes, std::size_t count) override { writes_.emplace_back(bytes, count); }
  // The flag is cleared as it is read, so one scripted Ctrl-C is reported once.
  bool takeBreak() override { return std::exchange(breakWaiting, false); }
  bool breakWaiting = false;

 private:
  // The vector belongs to the test's fixture, so what was recorded can still be read after this
  // console is destroyed.
  std::vector<std::string>& writes_;
};

using Writes = std::vector<std::string>;

// A BufferedConsole over a RecordingConsole it owns. The order of the members matters: writes is
// declared before console and so is destroyed after it, which leaves a live vector for the output
// brought out when the console ends. The recorder pointer owns nothing and is good only while
// console exists.
struct Buffered {
  explicit Buffered(bool byLines, bool watched = true) {
    auto inner = std::make_unique<RecordingConsole>(writes);
    // The pointer is taken before the move, after which inner is null.
    recorder = inner.get();
    console = std::make_unique<BufferedConsole>(std::move(inner), byLines, watched);
  }
  Writes writes;
  RecordingConsole* recorder = nullptr;
  std::unique_ptr<BufferedConsole> console;
};

TEST(BufferedConsole, EveryReadAndKeyQuestionShowsWhatWasWrittenFirst) {
  Buffered b(false);
  b.console->write("Disk ", 5);
  b.console->write("A:\r\n", 4);
  b.console->write("Tryk en tast", 12);
  EXPECT_TRUE(b.writes.empty());
  EXPECT_EQ(b.console->readKey(), 'k');
  // Three writes above, one below: the pieces are joined in order, and the read of the key is what
  // brings them out.
  EXPECT_EQ(b.writes, (Writes{"Disk A:\r\nTryk en tast"}));

  const struct {
    const char* what;
    void (*ask)(BufferedConsole&);
  } questions[] = {
      {"line",
       [](BufferedConsole& c) {
         std::string line;
         bool interrupted = true;
         c.readLine(line, 10, interrupted);
       }},
      {"key waiting", [](BufferedConsole& c) { c.keyWaiting(); }},
      {"flush", [](BufferedConsole& c) { c.flush(); }},
  };
  for (const auto& q : questions) {
    // Emptied for each question, so the one write found afterwards is due to that question and not
    // to the one before.
    b.writes.clear();
    b.console->write("prompt> ", 8);
    q.ask(*b.console);
    EXPECT_EQ(b.writes, (Writes{"prompt> "})) << q.what;
  }
}

// Into a file no one watches, a pause answered from a script writes nothing; a line read, a
// flush and the end still bring out all that was written, in order.
TEST(BufferedConsole, OutputNoOneWatchesWaitsThroughKeyQuestions) {
  Buffered b(false, false);
  const std::string first = "page one\r\n-- Mere --";
  const std::string second = "\r\npage two\r\n";
  b.console->write(first.data(), first.size());
  EXPECT_EQ(b.console->readKey(), 'k');
  b.console->write(second.data(), second.size());
  EXPECT_EQ(b.console->readKey(), 'k');
  EXPECT_TRUE(b.writes.empty());
  std::string line;
  bool interrupted = true;
  b.console->readLine(line, 10, interrupted);
  // Both pages come in a single write, which shows that neither key read in between split the
  // text.
  EXPECT_EQ(b.writes, (Writes{first + second}));
}

TEST(BufferedConsole, OnlyARegularFileIsOutputNoOneWatches) {
  namespace fs = std::filesystem;
  const fs::path root = zebsh::testing::makeTemporaryDirectory("zebsh-watched");
  const int file = ::open((root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipeEnds[2];
  ASSERT_GE(file, 0);
  ASSERT_GE(null, 0);
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(BufferedConsole::watchedAsWritten(file));
  EXPECT_TRUE(BufferedConsole::watchedAsWritten(pipeEnds[1])) << "a program may wait to read the pause";
  // The null device is a character device and not a regular file, so it counts as watched, like
  // the pipe.
  EXPECT_TRUE(BufferedConsole::watchedAsWritten(null));
  for (const int fd : {file, null, pipeEnds[0], pipeEnds[1]}) ::close(fd);
  zebsh::testing::removeTree(root);
}

TEST(BufferedConsole, ACtrlCShowsTheOutputBeforeTheBreakIsHandled) {
  Buffered b(false);
  b.console->write("half a line", 11);
  // Asking for a break when none waits leaves the text where it is, so frequent asking does not
  // break the output into small writes.
  EXPECT_FALSE(b.console->takeBreak());
  EXPECT_TRUE(b.writes.empty());
  b.recorder->breakWaiting = true;
  EXPECT_TRUE(b.console->takeBreak());
  EXPECT_EQ(b.writes, (Writes{"half a line"}));
}

TEST(BufferedConsole, WithoutATerminalOutputGoesInLargeBlocksAndTheRestAtTheEnd) {
  Buffered b(false);
  const std::string line = "F0001    DAT        1   1-01-80  12.00 \r\n";
  std::string all;
  // A thousand lines of 41 bytes make some 41,000 bytes, enough for at most two blocks of 16 KB
  // before the end.
  for (int i = 0; i < 1000; ++i) {
    b.console->write(line.data(), line.size());
    all += line;
  }
  ASSERT_FALSE(b.writes.empty());
  // Checked while the console still lives, because the rest that its end brings out may be shorter
  // than a block.
  for (const std::string& w : b.writes) EXPECT_GE(w.size(), 16u * 1024);
  // Destroying the console writes out the rest. From here on recorder dangles, but writes may
  // still be read.
  b.console.reset();
  std::string shown;
  for (const std::string& w : b.writes) shown += w;
  EXPECT_EQ(shown, all);
}

TEST(BufferedConsole, AtATerminalEachLineGoesOutWhole) {
  Buffered b(true);
  // The first piece has no line end and waits. The second completes the F0001 line, which goes out
  // while "F0002" stays behind. The third completes two lines, and they go out in one write. The
  // prompt has no line end, so it waits for the key read below.
  for (const std::string piece : {"F0001    ", "DAT\r\nF0002", "    DAT\r\nF0003    DAT\r\n", "(ZEB) A>"}) {
    b.console->write(piece.data(), piece.size());
  }
  EXPECT_EQ(b.writes, (Writes{"F0001    DAT\r\n", "F0002    DAT\r\nF0003    DAT\r\n"}));
  b.console->readKey();
  EXPECT_EQ(b.writes.back(), "(ZEB) A>");
}

// A DOS name that reaches the file standard output goes to finds every byte written before.
TEST(BufferedConsole, TheShellReadingItsOwnOutputFileFindsItComplete) {
  namespace fs = std::filesystem;
  const fs::path root = zebsh::testing::makeTemporaryDirectory("zebsh-output");
  // The "!" parts two commands of one zebsh process, so the copy reads out.txt while that same
  // process still has it as standard output. Were "one" still held in the buffer then, copy.txt
  // would lack it. The timeout turns a hang into a failure.
  const std::string command =
      std::string("cd '") + root.string() + "' && timeout 20 '" + ZEBSH_BINARY +
      "' --host-dir queues --drive C=. --current C /C 'echo one!copy out.txt copy.txt' "
      ">out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(root / "copy.txt", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "one\r\n");
  zebsh::testing::removeTree(root);
}

}  // namespace
}  // namespace zebsh::platform
