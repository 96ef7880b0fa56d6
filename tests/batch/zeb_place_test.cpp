// A batch file on a ZEB drive keeps its place from line to line: the lines come in order while
// the commands between them use the same disk, and a disk written or a medium changed meanwhile
// sends the next line to the file as it is on the disk now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

class ZebBatchPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override { image = harness.addZebDrive('X', "hd-4m"); }

  // Puts the files on the ZEB drive through the shell, as a user would.
  void onDisk(const std::string& name, const std::string& text) {
    harness.writeHostFile('C', name, text);
    ASSERT_NE(harness.command("copy c:" + name + " x:").find("1 Fil(er) kopieret"), std::string::npos);
  }

  ShellHarness harness;
  std::filesystem::path image;
};

TEST_F(ZebBatchPlaceTest, LinesComeInOrderAcrossRefillsGotoAndReadsOfOtherFiles) {
  onDisk("note.txt", "noted\r\n");
  std::string text = "@echo off\r\ngoto far\r\n";
  for (int n = 0; n < 40; ++n) text += "rem filler line " + std::to_string(n) + "\r\n";
  text += ":far\r\nif %1.==. goto done\r\necho pass %1\r\ntype x:note.txt\r\nshift\r\ngoto far\r\n";
  text += ":done\r\necho done\r\n";
  onDisk("job.bat", text);
  std::string output = harness.command("call x:job a b c");
  std::erase(output, '\r');
  EXPECT_NE(output.find("pass a\nnoted\npass b\nnoted\npass c\nnoted\ndone\n"), std::string::npos) << output;
}

// Both files have the same first two lines; the second replaces the file on the disk, so the
// third line is the one of whatever the disk holds then.
TEST_F(ZebBatchPlaceTest, AWriteToTheDiskSendsTheNextLineToTheFileAsItIsNow) {
  const std::string start = "@echo off\r\ncopy x:new.bat x:job.bat >nul\r\n";
  onDisk("new.bat", start + "echo new third line\r\n");
  onDisk("job.bat", start + "echo old third line\r\n");
  const std::string output = harness.command("call x:job");
  EXPECT_NE(output.find("new third line"), std::string::npos) << output;
  EXPECT_EQ(output.find("old third line"), std::string::npos) << output;
}

TEST_F(ZebBatchPlaceTest, AnImageChangedBetweenTwoLinesIsReadAfresh) {
  const std::string start = "@echo off\r\ncopy r:new.img r:x.img >nul\r\n";
  onDisk("job.bat", start + "echo old third line\r\n");
  // The replacement is the same image with the third line changed, put in place by a host copy
  // through a DOS drive on the image's folder: a change the zebsh mount did not make itself.
  std::string bytes;
  {
    std::ifstream in(image, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t at = bytes.find("echo old third line");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, "echo new");
  std::ofstream(image.parent_path() / "new.img", std::ios::binary) << bytes;
  harness.config().dosDrives.push_back({'R', image.parent_path().string(), "", false});

  const std::string output = harness.command("call x:job");
  EXPECT_NE(output.find("new third line"), std::string::npos) << output;
  EXPECT_EQ(output.find("old third line"), std::string::npos) << output;
}

}  // namespace
}  // namespace zebsh::testing
