// Batch files run through the whole shell: the limits of expansion, files longer than the read
// buffer, the program search's long names, and the work memory a stopped job gives back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

// Runs "call NAME" with echo off from the start (the tail's commands run before echo is on).
std::string runBatch(ShellHarness& harness, const std::string& text, const std::string& parameters = {}) {
  harness.writeHostFile('C', "job.bat", "@echo off\r\n" + text);
  return harness.run("/C call job " + parameters).output;
}

std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(BatchExpansion, SubstitutionsStopAt126CharactersParametersWholeValuesCut) {
  ShellHarness harness;
  harness.config().environment = {"TEN=abcdefghij"};
  // "echo " and 115 x's make a line of 120 characters before the reference.
  const std::string head = "echo " + std::string(115, 'x');
  const std::string output =
      runBatch(harness, head + "%1\r\n" + head + "%ten%\r\n" + head + "%1!\r\n", "0123456789");
  EXPECT_EQ(count(output, std::string(115, 'x') + "\r\n"), 1u) << output;  // the parameter is left out
  EXPECT_NE(output.find(std::string(115, 'x') + "abcdef\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find(std::string(115, 'x') + "!\r\n"), std::string::npos) << output;
}

TEST(BatchExpansion, AReferenceWithANameTooLongForItsKeyIsNotSet) {
  ShellHarness harness;
  const std::string name(127, 'n');
  harness.config().environment = {name.substr(0, 126) + "=wrong"};
  // The whole 127-character line is the name, so the closing "%" finds 127 characters.
  const std::string output = runBatch(harness, "%" + name + "%echo after\r\necho next\r\n");
  EXPECT_EQ(output.find("wrong"), std::string::npos) << output;
  EXPECT_NE(output.find("next\r\n"), std::string::npos) << output;
}

// The "%" of "%1" closes the reference that "7%" opened, so the digit is text.
TEST(BatchExpansion, AReferenceLeftOpenAtTheLineEndKeepsItsText) {
  ShellHarness harness;
  EXPECT_NE(runBatch(harness, "echo 100%\r\necho 7% of %1\r\n", "p").find("100\r\n71\r\n"),
            std::string::npos);
}

TEST(BatchReader, LinesAcrossManyRefillsOfTheBufferComeInOrder) {
  ShellHarness harness;
  std::string text;
  std::string expected;
  for (int n = 0; n < 300; ++n) {
    // Lengths that fall on every offset of the 128-byte buffer, CR and LF split across refills.
    const std::string line = "echo " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 37), '.');
    text += line + "\r\n";
    expected += line.substr(5) + "\r\n";
  }
  EXPECT_NE(runBatch(harness, text).find(expected), std::string::npos);
}

TEST(BatchReader, GotoFindsALabelBeyondTheFirstBufferAndLoops) {
  ShellHarness harness;
  std::string text = "goto far\r\n";
  for (int n = 0; n < 40; ++n) text += "rem filler line " + std::to_string(n) + "\r\n";
  text += ":far\r\nif %1.==. goto done\r\necho pass %1\r\nshift\r\ngoto far\r\n:done\r\necho done\r\n";
  EXPECT_NE(runBatch(harness, text, "a b c").find("pass a\r\npass b\r\npass c\r\ndone\r\n"),
            std::string::npos);
}

// The reader goes on from where its last read ended without a seek: bytes a line of the file
// adds to it are read after a short read too. "@echo off", "echo one" and the filler fill the
// first 128 bytes, so the second read gives the last two lines and ends at the end.
TEST(BatchReader, LinesAddedToTheRunningFileAreRead) {
  ShellHarness harness;
  const std::string filler = "rem " + std::string(101, '-') + "\r\n";
  const std::string output =
      runBatch(harness, "echo one\r\n" + filler + "echo echo added>>job.bat\r\necho two\r\n");
  EXPECT_NE(output.find("one\r\ntwo\r\nadded\r\n"), std::string::npos) << output;
}

TEST(ProgramSearch, NamesAndPathDirectoriesTooLongForTheBuffersAreNotFound) {
  ShellHarness harness;
  harness.writeHostFile('C', "bin/tool.bat", "@echo tool %0\r\n");
  // A PATH element that cannot hold the name is passed over; the search goes on after it.
  harness.config().environment = {"PATH=C:\\" + std::string(80, 'p') + ";C:\\BIN"};
  EXPECT_NE(harness.command("call tool").find("tool C:\\BIN\\TOOL.BAT"), std::string::npos);
  EXPECT_NE(harness.command("call toolong.bat;password1234").find("Kommando findes ikke"), std::string::npos);
}

TEST(BatchMemory, AJobStoppedForWantOfMemoryGivesItAllBack) {
  ShellHarness harness;
  harness.writeHostFile('C', "deep.bat", "@echo level\r\n@call deep\r\n");
  const std::string output = harness.run("", "call deep\rfor %a in (1 2) do call deep\rcall deep\r").output;
  const std::size_t first = output.find("For mange batch-niveauer");
  ASSERT_NE(first, std::string::npos) << output;
  const std::size_t second = output.find("For mange batch-niveauer", first + 1);
  ASSERT_NE(second, std::string::npos) << output;
  const std::size_t third = output.find("For mange batch-niveauer", second + 1);
  ASSERT_NE(third, std::string::npos) << output;
  const std::size_t depth = count(output.substr(0, first), "level");
  EXPECT_GT(depth, 5u);
  // Neither the levels nor the FOR command's state stay allocated after the stop.
  EXPECT_EQ(count(output.substr(second, third - second), "level"), depth);
  // The FOR command that started the second job is stopped with it: no "call deep 2" follows.
  EXPECT_EQ(output.find("call deep 2"), std::string::npos) << output;
}

TEST(BatchNames, IfExistAndForItemsTooLongForAFileName) {
  ShellHarness harness;
  const std::string longName = std::string(70, 'a') + ".txt";
  const std::string output = runBatch(harness, "if exist " + longName + " echo wrong\r\nfor %%a in (" +
                                                   longName + "* x) do echo item %%a\r\necho next\r\n");
  EXPECT_NE(output.find("Filnavn for langt\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("item x\r\nnext\r\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("wrong"), std::string::npos) << output;
}

// A console that does something to the drives while the shell waits for a key, as a user may
// change or delete a file while PAUSE waits.
class ActingConsole : public platform::ScriptedConsole {
 public:
  ActingConsole(std::string input, std::function<void()> action)
      : ScriptedConsole(std::move(input)), action_(std::move(action)) {}
  int readKey() override {
    if (action_) std::exchange(action_, nullptr)();
    return ScriptedConsole::readKey();
  }

 private:
  std::function<void()> action_;
};

TEST(BatchPause, AFileDeletedWhilePauseWaitsIsAskedForAgainAndNEndsThatLevelOnly) {
  ShellHarness harness;
  harness.writeHostFile('C', "outer.bat", "@echo off\r\ncall job\r\necho outer goes on\r\n");
  harness.writeHostFile('C', "job.bat", "@echo off\r\npause\r\necho wrong: the file is gone\r\n");
  const std::string question = "Batch-fil C:\\JOB.BAT mangler. Gentag (j/n) ? ";
  const std::string output =
      harness
          .run("/C call outer",
               std::make_unique<ActingConsole>(
                   "xjn", [&] { std::filesystem::remove(harness.hostPath('C', "job.bat")); }))
          .output;
  EXPECT_NE(output.find(question + "j\r\n" + question + "n\r\n\r\nouter goes on\r\n"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("wrong"), std::string::npos) << output;
}

TEST(BatchPause, AFileReplacedWhilePauseWaitsIsReadOnFromItsPosition) {
  ShellHarness harness;
  const std::string head = "@echo off\r\npause\r\n";
  harness.writeHostFile('C', "job.bat", head + "echo old text\r\n");
  const auto replace = [&] {
    // Other bytes up to the position, then new text.
    harness.writeHostFile('C', "job.bat", std::string(head.size(), ' ') + "echo new text\r\n");
  };
  const std::string output = harness.run("/C call job", std::make_unique<ActingConsole>("x", replace)).output;
  EXPECT_NE(output.find("new text\r\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("old text"), std::string::npos) << output;

  // Cut short before the position: the level is at its end, and nothing is asked.
  harness.writeHostFile('C', "cut.bat", head + "echo wrong: beyond the new end\r\n");
  const auto cut = [&] { harness.writeHostFile('C', "cut.bat", "x"); };
  const std::string cutOutput = harness.run("/C call cut", std::make_unique<ActingConsole>("x", cut)).output;
  EXPECT_EQ(cutOutput.find("wrong"), std::string::npos) << cutOutput;
  EXPECT_EQ(cutOutput.find("mangler"), std::string::npos) << cutOutput;
}

}  // namespace
}  // namespace zebsh::testing
