// A redirection on the command that starts a batch file or a FOR command stays in force for
// every command it runs, and is put back once it has ended. The batch and FOR commands set the
// state as they start (holdRedirections and the depth or FOR state), which the tests do here.
#include <gtest/gtest.h>

#include "redirection/in_process_shell.h"
#include "shell/shell_state.h"

namespace zebsh::testing {
namespace {

struct ForState {};  // only its address is looked at

class HeldRedirection : public ::testing::Test {
 protected:
  HeldRedirection() : shell_(harness_) {
    shell_.runCommand("ver > plain");
    shell_.settle();
    verLine_ = harness_.readHostFile('C', "plain");
  }
  ~HeldRedirection() override {
    zebsh::shell.batchDepth = 0;
    zebsh::shell.activeFor = nullptr;
  }

  ShellHarness harness_;
  InProcessShell shell_;
  std::string verLine_;
};

TEST_F(HeldRedirection, OutputOfABatchRunGoesToItsFileUntilTheRunEnds) {
  shell_.runCommand("ver > log");
  holdRedirections(redirectionHeldByBatch);
  zebsh::shell.batchDepth = 2;  // a nested level holds it as well
  shell_.runCommand("ver");
  shell_.runCommand("ver > other");
  shell_.runCommand("ver", true);  // its pipe cannot be made: the command behind it is skipped
  shell_.runCommand("ver");
  shell_.runCommand("ver");
  EXPECT_EQ(shell_.takeOutput(), "");
  zebsh::shell.batchDepth = 0;
  shell_.runCommand("ver");
  EXPECT_EQ(shell_.takeOutput(), verLine_);
  const std::string refused = "Output Redirection Already Active\r\n";
  EXPECT_EQ(harness_.readHostFile('C', "log"), verLine_ + verLine_ + refused + refused + verLine_);
  EXPECT_FALSE(std::filesystem::exists(harness_.hostPath('C', "other")));
  EXPECT_EQ(zebsh::shell.outputRedirection, 0);
}

TEST_F(HeldRedirection, InputOfAForCommandIsReadByItsCommandsUntilItEnds) {
  harness_.writeHostFile('C', "in", "first line\r\n");
  ForState running;
  const std::string table = shell_.handleTable();
  shell_.runCommand("rem < in");
  holdRedirections(redirectionHeldByFor);
  zebsh::shell.activeFor = reinterpret_cast<zebsh::ForState*>(&running);
  shell_.runCommand("more < plain");
  EXPECT_EQ(shell_.takeOutput(), "Input Redirection Already Active");
  shell_.runCommand("more");
  EXPECT_EQ(shell_.takeOutput(), "\r\nfirst line\r\r\n");
  zebsh::shell.activeFor = nullptr;
  shell_.settle();
  EXPECT_EQ(zebsh::shell.inputRedirection, 0);
  EXPECT_EQ(shell_.handleTable(), table);
}

TEST_F(HeldRedirection, AForCommandInsideAHeldBatchRunDoesNotEndIt) {
  ForState running;
  shell_.runCommand("ver > log");
  holdRedirections(redirectionHeldByBatch);
  zebsh::shell.batchDepth = 1;
  zebsh::shell.activeFor = reinterpret_cast<zebsh::ForState*>(&running);
  holdRedirections(redirectionHeldByFor);  // already held: the FOR command does not take it
  shell_.runCommand("ver");
  zebsh::shell.activeFor = nullptr;
  shell_.runCommand("ver");
  EXPECT_EQ(shell_.takeOutput(), "");
  zebsh::shell.batchDepth = 0;
  shell_.runCommand("ver");
  EXPECT_EQ(shell_.takeOutput(), verLine_);
  EXPECT_EQ(harness_.readHostFile('C', "log"), verLine_ + verLine_ + verLine_);
}

TEST(HeldZebRedirection, OutputForAZebFileIsWrittenWhenTheRunEnds) {
  ShellHarness harness;
  harness.addZebDrive('A', "8in-sssd");
  InProcessShell shell(harness);
  shell.runCommand("ver > plain");
  shell.runCommand("ver > a:log");
  holdRedirections(redirectionHeldByBatch);
  zebsh::shell.batchDepth = 1;
  shell.runCommand("ver");
  shell.runCommand("copy a:log c:early");  // its message goes into the log too
  zebsh::shell.batchDepth = 0;
  shell.runCommand("copy a:log c:log");
  shell.settle();
  const std::string verLine = harness.readHostFile('C', "plain");
  EXPECT_EQ(harness.readHostFile('C', "early"), "");  // the ZEB file is written at the end
  const std::string log = harness.readHostFile('C', "log");
  EXPECT_EQ(log.substr(0, 2 * verLine.size()), verLine + verLine);
  EXPECT_NE(log.find("kopieret"), std::string::npos) << log;
}

}  // namespace
}  // namespace zebsh::testing
