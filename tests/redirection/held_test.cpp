// A redirection held by a batch run or a FOR command is put back once that has ended, however
// it ends: standard input and output are the shell's own again, nothing is left in force for the
// next command, and no pipe file stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "redirection/in_process_shell.h"
#include "shell/shell_state.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> hostNames(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

class HeldRedirection : public ::testing::Test {
 protected:
  HeldRedirection() {
    harness_.writeHostFile('C', "text", "some text\r\n");
    harness_.writeHostFile('C', "job.bat", "@echo off\r\necho job %1\r\nmore\r\n");
    harness_.writeHostFile('C', "outer.bat", "call job\r\ncall job > inner\r\necho outer\r\n");
    harness_.writeHostFile('C', "stop.bat", "echo before\r\ngoto nowhere\r\necho wrong\r\n");
    harness_.writeHostFile('C', "quit.bat", "echo before\r\nexit\r\necho wrong\r\n");
    harness_.writeHostFile('C', "ask.bat", "@echo off\r\ncopy con x\r\necho wrong\r\n");
  }

  // Runs the line with run, then checks that the shell is back on its own handles and that
  // the drive holds only the files it started with and those the line names.
  template <typename Run>
  void runAndCheck(InProcessShell& shell, const std::string& line, std::set<std::string> made, Run run) {
    SCOPED_TRACE(line);
    std::set<std::string> expected = hostNames(harness_.hostPath('C'));
    expected.merge(made);
    const std::string table = shell.handleTable();
    run();
    EXPECT_EQ(shell.handleTable(), table);
    EXPECT_EQ(zebsh::shell.inputRedirection, 0);
    EXPECT_EQ(zebsh::shell.outputRedirection, 0);
    EXPECT_FALSE(zebsh::shell.pipePending || zebsh::shell.pipeInputPending);
    EXPECT_EQ(zebsh::shell.batchDepth, 0);
    EXPECT_EQ(hostNames(harness_.hostPath('C')), expected);
    // The next command's own redirection is taken, not refused as already active.
    shell.takeOutput();
    shell.runLine("ver > after");
    EXPECT_EQ(shell.takeOutput().find("Already Active"), std::string::npos);
    EXPECT_NE(harness_.readHostFile('C', "after").find("Tarvex"), std::string::npos);
    fs::remove(harness_.hostPath('C', "after"));
  }

  ShellHarness harness_;
};

TEST_F(HeldRedirection, EveryWayARunOrForCommandEndsGivesTheHandlesBack) {
  const struct {
    const char* line;
    std::set<std::string> made;
  } cases[] = {
      {"call job < text", {}},
      {"call job x > log", {"log"}},
      {"call job | more", {}},
      {"call outer > log", {"log"}},  // the nested CALL's own ">" is refused
      {"call outer", {"inner"}},      // a nested level holds its own
      {"call stop > log", {"log"}},   // ended by a missing label
      {"call quit > log", {"log"}},   // ended by EXIT
      {"for %a in (x y) do call job %a > log", {"log"}},
      {"for %a in (x y) do call job %a < text", {}},
      {"for %a in (x y) do echo %a | more", {}},
  };
  for (const auto& c : cases) {
    InProcessShell shell(harness_);
    runAndCheck(shell, c.line, c.made, [&] { shell.runLine(c.line); });
    fs::remove(harness_.hostPath('C', "log"));
    fs::remove(harness_.hostPath('C', "inner"));
  }
}

TEST_F(HeldRedirection, AJobStoppedAfterCtrlCGivesTheHandlesBack) {
  InProcessShell shell(harness_, std::make_unique<platform::ScriptedConsole>("abc\n\x03j"));
  runAndCheck(shell, "call ask > log", {"log"}, [&] {
    shell.startLine("call ask > log");
    shell.turn();    // CALL
    shell.turn();    // @echo off
    shell.turn();    // COPY, interrupted by the Ctrl-C
    shell.settle();  // the question, answered j
    EXPECT_NE(shell.takeOutput().find("abc\r\nStop batch job (j/n) ? j"), std::string::npos);
  });
  EXPECT_EQ(harness_.readHostFile('C', "log"), "");
}

}  // namespace
}  // namespace zebsh::testing
