// zebsh as a Linux script sees it: the real program run by sh on drives of its own, its
// standard input at its end, its exit status with --error-exit, and what it says on stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;  // standard output, CRs removed
  std::string errors;
};

class ScriptRun : public ::testing::Test {
 protected:
  ScriptRun() : root_(zebsh::testing::makeTemporaryDirectory("zebsh-script")) {
    fs::create_directories(root_ / "c");
    // A read-only ZEB drive B: holding one file, for the write-protect dialogue.
    run("--mkimage " + (root_ / "x.img").string() + " --format 8in-sssd");
    write("x.txt", "x\r\n");
    run("--zeb B=" + (root_ / "x.img").string() + " /C copy x.txt b:");
  }
  ~ScriptRun() override { zebsh::testing::removeTree(root_); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / "c" / name, std::ios::binary) << bytes;
  }

  // zebsh with the given arguments on C: (and its own data and host directories); standard
  // input is the text given (from a file, or through a Linux pipe), else /dev/null.
  Result run(const std::string& arguments, const std::string* input = nullptr, bool throughPipe = false) {
    const fs::path errors = root_ / "stderr.txt";
    const fs::path inputFile = root_ / "stdin.txt";
    std::ofstream(inputFile, std::ios::binary) << (input != nullptr ? *input : std::string());
    const std::string zebsh = "env XDG_DATA_HOME=" + (root_ / "data").string() +
                              " " ZEBSH_BINARY " --host-dir " + (root_ / "host").string() + " --drive C=. " +
                              arguments;
    const std::string source = input != nullptr ? inputFile.string() : std::string("/dev/null");
    const std::string command = "cd " + (root_ / "c").string() + " && " +
                                (throughPipe ? "cat " + source + " | " + zebsh : zebsh + " <" + source) +
                                " 2>" + errors.string();
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      for (std::size_t i = 0; i < got; ++i) {
        if (buffer[i] != '\r') result.output.push_back(buffer[i]);
      }
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors, std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
  }

  std::string readOnlyB() const { return "--zeb B=" + (root_ / "x.img").string() + ",ro"; }

  fs::path root_;
};

std::size_t occurrences(const std::string& text, const std::string& wanted) {
  std::size_t count = 0;
  for (auto at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) ++count;
  return count;
}

TEST_F(ScriptRun, AtTheEndOfInputTheDialogueAnswersAbortOnce) {
  const Result result = run(readOnlyB() + " /C 'del b:x.txt!echo after'");
  EXPECT_EQ(occurrences(result.output, "Abort, Retry, Ignore ? "), 1u) << result.output;
  EXPECT_NE(result.output.find("after"), std::string::npos) << "the run goes on: " << result.output;
  EXPECT_EQ(result.status, 0) << "without --error-exit nothing changes";
}

TEST_F(ScriptRun, AtTheEndOfInputAQuestionAnswersAsEnterAndTheRunGoesOn) {
  const std::string empty;
  for (const bool throughPipe : {false, true}) {
    const Result result = run("/C 'date!echo after'", &empty, throughPipe);
    EXPECT_NE(result.output.find("Angiv ny dato"), std::string::npos) << throughPipe << ": " << result.output;
    EXPECT_NE(result.output.find("after"), std::string::npos) << throughPipe << ": " << result.output;
    EXPECT_EQ(result.status, 0) << throughPipe;
  }
}

TEST_F(ScriptRun, ASessionOnStandardInputEndsAtItsEndAfterItsLastLine) {
  // The last line has no line end; it still runs, and then the end ends the shell.
  const std::string session = "echo one\necho two";
  const Result result = run("", &session, true);
  EXPECT_NE(result.output.find("one\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("two\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.status, 0);
}

TEST_F(ScriptRun, InputRedirectedInsideTheShellStillEndsAtCtrlZ) {
  // A date read from an empty file: the line is empty, and the shell's own session goes on.
  write("empty.txt", "");
  const std::string session = "date <empty.txt\necho after\n";
  const Result result = run("", &session);
  EXPECT_NE(result.output.find("after"), std::string::npos) << result.output;
}

TEST_F(ScriptRun, ErrorExitGivesOneForEachKindOfFailureAndZeroForACleanRun) {
  write("ok.bat", "echo fine\r\n");
  write("bad.bat", "echo before\r\nnosuchcommand\r\n");
  struct Case {
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"/C 'echo fine!dir x.txt'", 0},
      {"/C call ok", 0},
      {"/C type missing.txt", 1},            // the error table: "Fil ikke fundet"
      {"/C nosuchcommand", 1},               // "Kommando findes ikke"
      {"/C 'if foo'", 1},                    // "Syntaks fejl"
      {"/C call nosuch", 1},                 // a batch file not found
      {"/C call bad", 1},                    // a failure inside a batch file
      {readOnlyB() + " /C del b:x.txt", 1},  // the dialogue answered Abort
  };
  for (const Case& c : cases) {
    const Result result = run("--error-exit " + c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments << ":\n" << result.output;
    EXPECT_EQ(run(c.arguments).status, 0) << "without --error-exit: " << c.arguments;
  }
}

TEST_F(ScriptRun, ErrorExitSeesADiskFullAndASessionOnStandardInput) {
  // A file larger than the free space of an 8in-sssd disk.
  write("big.txt", std::string(300 * 1024, 'x'));
  const std::string b = "--zeb B=" + (root_ / "x.img").string();
  Result result = run("--error-exit " + b + " /C copy big.txt b:");
  EXPECT_NE(result.output.find("Disk fuld"), std::string::npos) << result.output;
  EXPECT_EQ(result.status, 1);
  const std::string failing = "echo fine\ntype missing.txt\necho later\n";
  result = run("--error-exit", &failing);
  EXPECT_NE(result.output.find("later"), std::string::npos) << result.output;
  EXPECT_EQ(result.status, 1);
  const std::string clean = "echo fine\nexit\n";
  result = run("--error-exit", &clean, true);
  EXPECT_EQ(result.status, 0);
}

TEST_F(ScriptRun, ABatchFileWithLinuxLineEndsGetsOneHintOnStandardError) {
  write("lf.bat", "@echo off\necho one\n");
  write("crlf.bat", "@echo off\r\necho one\r\n");
  const Result hinted = run("/C 'call lf!call lf'");
  EXPECT_EQ(occurrences(hinted.errors, "unix2dos"), 1u) << hinted.errors;
  EXPECT_NE(hinted.errors.find("LF.BAT"), std::string::npos) << hinted.errors;
  EXPECT_EQ(hinted.output.find("unix2dos"), std::string::npos) << "standard output stays as it is";
  EXPECT_NE(hinted.output.find("off\necho one"), std::string::npos) << "the reading is unchanged";
  const Result clean = run("/C call crlf");
  EXPECT_EQ(clean.errors, "");
  EXPECT_NE(clean.output.find("one"), std::string::npos);
}

}  // namespace
