// Pipes that break: the writer abandoned (a recovery, Ctrl-C) or not redirected. The pipe file
// goes, the command behind "|" does not run, and standard input and output are the shell's
// own again. Many pipes in a row leave the handle table and the directories as they were.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/file_access.h"
#include "redirection/in_process_shell.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

std::size_t entriesIn(const fs::path& directory) {
  if (!fs::exists(directory)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// Takes a Ctrl-C as a break at the given service call after the console line was read.
class BreakingConsole : public platform::ScriptedConsole {
 public:
  BreakingConsole(std::string input, int breakAtCall)
      : ScriptedConsole(std::move(input)), breakAt_(breakAtCall) {}
  bool readLine(std::string& line, std::size_t max, bool& interrupted) override {
    const bool read = ScriptedConsole::readLine(line, max, interrupted);
    if (read && calls_ < 0) calls_ = 0;
    return read;
  }
  bool takeBreak() override {
    if (calls_ >= 0 && ++calls_ == breakAt_) return true;
    return ScriptedConsole::takeBreak();
  }
  bool broke() const { return calls_ >= breakAt_; }

 private:
  int breakAt_;
  int calls_ = -1;
};

class Pipes : public ::testing::Test {
 protected:
  Pipes() { harness_.writeHostFile('C', "text", "some text\r\n"); }
  fs::path pipeDirectory() const { return harness_.root() / "queues" / "pipes"; }

  ShellHarness harness_;
};

TEST_F(Pipes, AnAbandonedWriterTakesTheRestOfItsChainWithIt) {
  for (const char* line : {"type text | more ! ver", "type text | more | more ! ver"}) {
    SCOPED_TRACE(line);
    InProcessShell shell(harness_);
    const std::string table = shell.handleTable();
    shell.startLine(line);
    shell.turn();
    shell.abandonLastTurn(Abort);
    while (shell.linePending()) shell.turn();
    shell.settle();
    const std::string output = shell.takeOutput();
    EXPECT_EQ(output.find(">more"), std::string::npos) << output;
    EXPECT_NE(output.find(">ver\r\nTarvex"), std::string::npos) << output;
    EXPECT_EQ(entriesIn(harness_.hostPath('C')), 1u);
    EXPECT_EQ(shell.handleTable(), table);
    EXPECT_FALSE(zebsh::shell.pipePending || zebsh::shell.pipeInputPending);
  }
}

TEST_F(Pipes, AnAbandonedReaderDeletesItsInputAndTheNextWriterStillPipes) {
  InProcessShell shell(harness_);
  shell.startLine("type text | more | more ! ver");
  shell.turn();  // type
  shell.turn();  // the first more, abandoned
  shell.abandonLastTurn(Abort);
  while (shell.linePending()) shell.turn();
  shell.settle();
  EXPECT_EQ(entriesIn(harness_.hostPath('C')), 1u);
  shell.takeOutput();
  shell.runLine("type text | more");
  EXPECT_EQ(shell.takeOutput(), "(ZEB) 0C:\\>type text \r\n(ZEB) 0C:\\>more\r\nsome text\r\r\r\n");
}

TEST_F(Pipes, CtrlCInTheFirstCommandAbandonsThePipe) {
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "a line of text\r\n";
  harness_.writeHostFile('C', "long", lines);
  auto console = std::make_unique<BreakingConsole>("type long | more ! ver\n", 40);
  BreakingConsole& breaking = *console;
  InProcessShell shell(harness_, std::move(console));
  const std::string table = shell.handleTable();
  shell.turn();  // reads the line and runs TYPE, which the break interrupts
  ASSERT_TRUE(breaking.broke());
  while (shell.linePending()) shell.turn();
  shell.settle();
  const std::string output = shell.takeOutput();
  EXPECT_EQ(output.find(">more"), std::string::npos) << output;
  EXPECT_EQ(output.find("a line of text"), std::string::npos) << output;
  EXPECT_NE(output.find(">ver\r\nTarvex"), std::string::npos) << output;
  EXPECT_EQ(entriesIn(harness_.hostPath('C')), 2u);
  EXPECT_EQ(shell.handleTable(), table);
}

TEST_F(Pipes, EmptyCommandsInAPipeReadNoStaleInput) {
  // "ver ||more": the empty command between the bars has no output to pipe, so the MORE behind
  // it does not run; VER's pipe, handed to the empty command, must not reach the MORE after
  // "!", which reads the console (where the input has ended).
  InProcessShell shell(harness_);
  shell.runLine("ver ||more ! more");
  const std::string output = shell.takeOutput();
  EXPECT_EQ(output, "(ZEB) 0C:\\>ver \r\n(ZEB) 0C:\\>\r\n(ZEB) 0C:\\>more\r\n\r\n");
  EXPECT_EQ(entriesIn(harness_.hostPath('C')), 1u);
}

TEST_F(Pipes, ExitLeavesNoPipeFile) {
  for (const char* line : {"type text | exit", "exit | more", "ver | more | exit"}) {
    SCOPED_TRACE(line);
    InProcessShell shell(harness_);
    EXPECT_THROW(shell.runLine(line), platform::ProcessExit);
    EXPECT_EQ(entriesIn(harness_.hostPath('C')), 1u);
  }
}

TEST_F(Pipes, AThousandPipesLeaveNothingBehindWhateverTheCurrentDrive) {
  harness_.addZebDrive('A', "8in-sssd");
  harness_.addDosDrive('D');
  harness_.config().dosDrives.back().readOnly = true;
  for (const char drive : {'C', 'A', 'D'}) {
    SCOPED_TRACE(drive);
    InProcessShell shell(harness_);
    shell.runLine(std::string(1, drive) + ":");
    const std::string table = shell.handleTable();
    for (int i = 0; i < 1000; ++i) shell.runLine("type c:text | more");
    EXPECT_EQ(shell.handleTable(), table);
    EXPECT_EQ(entriesIn(harness_.hostPath('C')), 1u);
    EXPECT_EQ(entriesIn(pipeDirectory()), 0u);
    SearchRecord record;
    EXPECT_LT(findFirst("a:*.*", attrSystem | attrHidden, record), 0);
    EXPECT_EQ(entriesIn(harness_.hostPath('D')), 0u);
    const std::string output = shell.takeOutput();
    EXPECT_EQ(output.find("Fil"), std::string::npos) << output.substr(0, 400);
  }
}

}  // namespace
}  // namespace zebsh::testing
