// Redirection to and from ZEB files goes through host files that 5Ah makes for the ZEB drive,
// which the host keeps in a directory of its own; they never outlive the redirection.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "redirection/in_process_shell.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t systemFile = 0x04;

class ZebRedirection : public ::testing::Test {
 protected:
  ZebRedirection() { harness_.addZebDrive('A', "8in-sssd"); }
  fs::path pipeDirectory() const { return harness_.root() / "queues" / "pipes"; }
  bool pipeDirectoryEmpty() const { return !fs::exists(pipeDirectory()) || fs::is_empty(pipeDirectory()); }

  ShellHarness harness_;
};

TEST_F(ZebRedirection, AFullDiskKeepsWhatFitsAndSaysSo) {
  harness_.writeHostFile('C', "big", std::string(240 * 1024, 'b'));
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "a line of output\r\n";
  harness_.writeHostFile('C', "text", lines);
  InProcessShell shell(harness_);
  shell.runLine("copy c:big a:");
  shell.runLine("type c:text > a:log");
  shell.runLine("type c:text >> a:big");
  shell.runLine("copy a:big c:back");
  const std::string output = shell.takeOutput();
  EXPECT_NE(output.find(">type c:text > a:log\r\nDisk fuld\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find(">type c:text >> a:big\r\nDisk fuld\r\n"), std::string::npos) << output;
  EXPECT_EQ(harness_.readHostFile('C', "back"), harness_.readHostFile('C', "big"));
  EXPECT_TRUE(pipeDirectoryEmpty());
}

TEST_F(ZebRedirection, OutputIsWrittenEvenWhenItsCommandIsAbandoned) {
  InProcessShell shell(harness_);
  shell.startLine("ver > a:log ! copy a:log c:log");
  shell.turn();
  shell.abandonLastTurn(1);
  shell.turn();
  shell.settle();
  EXPECT_NE(harness_.readHostFile('C', "log").find("Tarvex"), std::string::npos);
  EXPECT_TRUE(pipeDirectoryEmpty());
}

TEST_F(ZebRedirection, TheFileBelongsToTheUserItWasMadeFor) {
  InProcessShell shell(harness_);
  shell.runLine("user 3>a:log");  // USER runs with its output going to user 0's file
  shell.runLine("user 0");
  shell.takeOutput();
  shell.runLine("type a:log");
  EXPECT_EQ(shell.takeOutput(), "(ZEB) 0C:\\>type a:log\r\nBrugernummer er 3\r\r\r\n");
}

TEST_F(ZebRedirection, FilesMadeForADriveThatCannotHoldThemLiveElsewhere) {
  // The host side: a name made by 5Ah on the ZEB drive is opened and deleted by that name, and
  // one left behind goes with the process.
  auto platform = std::make_unique<platform::Platform>(
      harness_.config(), std::make_unique<platform::ScriptedConsole>(), platform::makeFixedClock({}));
  platform::Platform& dos = *platform;
  char name[16] = "A:/";
  const int16_t handle = dos.createUniqueFile(name, systemFile);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(std::strlen(name), 11u);
  EXPECT_EQ(dos.writeFile(static_cast<uint16_t>(handle), "abc", 3), 3);
  dos.closeFile(static_cast<uint16_t>(handle));
  EXPECT_FALSE(pipeDirectoryEmpty());
  EXPECT_TRUE(fs::is_empty(harness_.hostPath('C')));
  // Any spelling of the name reaches it.
  std::string spelt = std::string("a:\\") + (name + 3);
  for (char& c : spelt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const int16_t reading = dos.openFile(spelt.c_str(), 0);
  ASSERT_GE(reading, 0);
  char bytes[4] = {};
  EXPECT_EQ(dos.readFile(static_cast<uint16_t>(reading), bytes, 4), 3);
  EXPECT_STREQ(bytes, "abc");
  EXPECT_EQ(dos.deleteFile(name), -32);  // still open
  dos.closeFile(static_cast<uint16_t>(reading));
  EXPECT_EQ(dos.deleteFile(name), 0);
  EXPECT_TRUE(pipeDirectoryEmpty());
  EXPECT_LT(dos.openFile(name, 0), 0);

  char left[16] = "a:\\";
  ASSERT_GE(dos.createUniqueFile(left, systemFile), 0);
  EXPECT_FALSE(pipeDirectoryEmpty());
  platform.reset();
  EXPECT_TRUE(pipeDirectoryEmpty());
}

// Text of n bytes without line ends (TYPE passes it on unchanged), numbered every 20 bytes.
std::string textOf(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; text.size() < n; ++i) text += "part " + std::to_string(1000000 + i) + "........";
  text.resize(n);
  return text;
}

TEST_F(ZebRedirection, OutputThatFitsIsWrittenWholeAndAFullDiskKeepsWhatFits) {
  // 8in-sssd has 241 free blocks of 1 KiB; the filler leaves the stated number free.
  const struct {
    unsigned freeBlocks;
    std::size_t output;
    bool full;
  } cases[] = {{2, 1100, false}, {10, 22000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    ShellHarness harness;
    harness.addZebDrive('A', "8in-sssd");
    harness.writeHostFile('C', "filler", std::string((241 - c.freeBlocks) * 1024, 'f'));
    harness.writeHostFile('C', "out.txt", textOf(c.output));
    const RunResult result = harness.run("", "copy filler a:\ntype out.txt > a:o.txt\ncopy a:o.txt c:back\n");
    EXPECT_EQ(result.output.find("Disk fuld") != std::string::npos, c.full) << result.output;
    const std::string typed = textOf(c.output) + "\r\n";  // TYPE ends with a line end
    EXPECT_EQ(harness.readHostFile('C', "back"), c.full ? typed.substr(0, c.freeBlocks * 1024) : typed);
  }
}

TEST_F(ZebRedirection, AbortWhileTheOutputIsWrittenLeavesTheFileAsAnAbandonedOne) {
  // KEEP.TXT takes block 2; the output's first block goes to block 3 (track 2, sector 24 on),
  // whose write fails. A second fault on the directory meets the clean-up of the next turn.
  const platform::SectorFault dataBlock{2, 24, 0x10, true, -1, false};
  const platform::SectorFault directory{2, 0, 0x10, true, -1, false};
  const struct {
    const char* what;
    const char* redirection;
    std::vector<platform::SectorFault> faults;
    const char* answers;
    const char* left;  // what a copy of A:KEEP.TXT gives afterwards; null: no such file
  } cases[] = {
      {"added to", ">>", {dataBlock}, "a\n", "keep me\r\n"},
      {"made anew", ">", {dataBlock}, "a\n", nullptr},
      {"added to, two faults", ">>", {dataBlock, directory}, "a\na\n", "keep me\r\n"},
      {"added to, input ends at the second dialogue", ">>", {dataBlock, directory}, "a\n", "keep me\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellHarness harness;
    harness.addZebDrive('A', "8in-sssd");
    harness.writeHostFile('C', "keep.txt", "keep me\r\n");
    harness.writeHostFile('C', "long.txt", textOf(3000));
    ASSERT_NE(harness.command("copy keep.txt a:").find("1 Fil(er) kopieret"), std::string::npos);
    harness.config().zebDrives.back().options.faults = c.faults;
    const RunResult aborted =
        harness.run("", std::string("type long.txt ") + c.redirection + " a:keep.txt\n" + c.answers);
    EXPECT_NE(aborted.output.find("Data error writing drive A"), std::string::npos) << aborted.output;
    EXPECT_EQ(aborted.exitCode, 0) << aborted.output;
    harness.config().zebDrives.back().options.faults.clear();
    const std::string copied = harness.command("copy a:keep.txt back.txt");
    if (c.left == nullptr) {
      EXPECT_NE(copied.find("Fil ikke fundet"), std::string::npos) << copied;
    } else {
      EXPECT_EQ(harness.readHostFile('C', "back.txt"), c.left);
    }
    EXPECT_TRUE(!fs::exists(harness.root() / "queues" / "pipes") ||
                fs::is_empty(harness.root() / "queues" / "pipes"));
  }
}

TEST(ZebDevices, DevicesStayDevicesWithAZebDriveCurrent) {
  ShellHarness harness;
  harness.addZebDrive('A', "8in-sssd");
  harness.writeHostFile('C', "x.txt", "shown text");
  const RunResult result = harness.run(
      "", "a:\ncopy c:x.txt con\ntype c:x.txt > nul\ncopy con y.txt\ntyped\x1a\ntype y.txt\ndir\n");
  EXPECT_NE(result.output.find("copy c:x.txt con\r\r\nshown text "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("type y.txt\r\r\ntyped\r\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("CON "), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("NUL "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Y        TXT        6 "), std::string::npos) << result.output;
}

TEST(ZebDevices, AGivenUpCopyToADeviceLeavesTheZebFileOfItsNameAlone) {
  // A: holds a file named CON (a name other tools can give) and SRC of 110 blocks from block 4;
  // block 100 (track 32, sector 20) fails to read once the copy to the console has begun. The
  // second fault is on the directory, which deleting CON would write.
  const platform::SectorFault sourceRead{32, 20, 0x10, false, -1, false};
  const platform::SectorFault directoryWrite{2, 0, 0x10, true, -1, false};
  const struct {
    const char* what;
    std::vector<platform::SectorFault> faults;
    const char* answers;
  } cases[] = {
      {"one fault", {sourceRead}, "a\n"},
      {"two faults, Abort twice", {sourceRead, directoryWrite}, "a\na\n"},
      {"two faults, input ends at the second dialogue", {sourceRead, directoryWrite}, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellHarness harness;
    harness.addZebDrive('A', "8in-sssd");
    harness.writeHostFile('C', "x.txt", "x\r\n");
    harness.writeHostFile('C', "src.txt", textOf(110 * 1024 - 100));
    ASSERT_NE(harness.run("", "copy x.txt a:\nren a:x.txt con\ncopy src.txt a:src\n").output.find("kopieret"),
              std::string::npos);
    harness.config().zebDrives.back().options.faults = c.faults;
    const RunResult aborted = harness.run("", std::string("a:\ncopy src con\n") + c.answers);
    EXPECT_EQ(aborted.exitCode, 0);
    EXPECT_EQ(aborted.output.find("writing drive A"), std::string::npos) << aborted.output;
    harness.config().zebDrives.back().options.faults.clear();
    const std::string listed = harness.command("dir a:");
    EXPECT_NE(listed.find("CON                 3 "), std::string::npos) << listed;
    EXPECT_NE(listed.find("2 Fil(er)"), std::string::npos) << listed;
  }
}

}  // namespace
}  // namespace zebsh::testing
