// A directory of ordinary long host names, as a user of both worlds has it: every command lists
// and reaches its files through their aliases.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

// Each test starts from five host files, of which only OK.TXT already fits eight-dot-three.
// Commands then name the files by alias, and the results are checked in the command output or by
// reading the host file under its long name, so an alias that reached the wrong file would show.
class LongNamesTest : public ::testing::Test {
 protected:
  LongNamesTest() {
    // The alias follows the exact spelling, case included: this name gives LONG~OEE, while "long
    // file name.txt" gives LONG~OBH. Respelling a file here changes the aliases expected below.
    shell_.writeHostFile('C', "Long File Name.txt", "long\r\n");
    shell_.writeHostFile('C', "report.final.txt", "report\r\n");
    shell_.writeHostFile('C', "README.markdown", "readme\r\n");
    // The two escaped bytes are one UTF-8 letter, which the alias BR~CQS leaves out.
    shell_.writeHostFile('C', "b\xc3\xa6r.txt", "bear\r\n");
    shell_.writeHostFile('C', "OK.TXT", "ok\r\n");
  }
  bool onHost(const std::string& name) const { return fs::exists(shell_.hostPath('C', name)); }

  ShellHarness shell_;
};

TEST_F(LongNamesTest, DirListsEveryNameByItsAlias) {
  const std::string listing = shell_.command("dir");
  // Names are padded to eight columns, then a space and the extension: BR~CQS takes two blanks of
  // padding and one separator.
  for (const char* shown : {"LONG~OEE TXT", "REPO~3ON TXT", "READ~6MO MAR", "BR~CQS   TXT", "OK       TXT"})
    EXPECT_NE(listing.find(shown), std::string::npos) << shown << "\n" << listing;
  EXPECT_NE(listing.find("5 Fil(er)"), std::string::npos) << listing;
}

TEST_F(LongNamesTest, TypeCopyAndForReachTheHostFiles) {
  EXPECT_EQ(shell_.command("type long~oee.txt"), "long\r\r\n");
  shell_.command("copy REPO~3ON.TXT copied.txt");
  EXPECT_EQ(shell_.readHostFile('C', "copied.txt"), "report\r\n");
  shell_.command("copy ok.txt READ~6MO.MAR");
  EXPECT_EQ(shell_.readHostFile('C', "README.markdown"), "ok\r\n")
      << "a copy onto an alias replaces that file";
  // README.markdown now holds "ok" too, but its extension MAR is outside *.txt, so that text must
  // come from OK.TXT.
  const std::string typed = shell_.command("for %f in (*.txt) do type %f");
  for (const char* text : {"long\r", "report\r", "bear\r", "ok\r"})
    EXPECT_NE(typed.find(text), std::string::npos) << text << typed;
}

TEST_F(LongNamesTest, RedirectionDelAndRenChangeTheHostFiles) {
  // No blank before ">", as it would be echoed into the file.
  shell_.command("echo x> BR~CQS.TXT");
  EXPECT_EQ(shell_.readHostFile('C', "b\xc3\xa6r.txt"), "x\r\n");
  EXPECT_FALSE(onHost("br~cqs.txt")) << "the alias made no second file";
  shell_.command("del READ~6MO.MAR");
  EXPECT_FALSE(onHost("README.markdown"));
  shell_.command("ren LONG~OEE.TXT SHORT.TXT");
  EXPECT_FALSE(onHost("Long File Name.txt"));
  EXPECT_EQ(shell_.readHostFile('C', "short.txt"), "long\r\n") << "REN gives the host file the new DOS name";
  EXPECT_EQ(shell_.readHostFile('C', "report.final.txt"), "report\r\n");
}

TEST_F(LongNamesTest, DirectoriesAreEnteredAndRemovedByTheirAliases) {
  fs::create_directory(shell_.hostPath('C', "My Documents"));
  shell_.writeHostFile('C', "My Documents/Letter to Anna.txt", "dear\r\n");
  // One session for all three lines, because the bare cd and the type depend on the directory
  // entered first.
  const std::string session = shell_.run("", "cd mydo~p63\rcd\rtype lett~2gd.txt\r").output;
  EXPECT_NE(session.find("C:\\MYDO~P63\r"), std::string::npos) << session;
  EXPECT_NE(session.find("dear\r"), std::string::npos) << session;
  const std::string listed = shell_.command("dir mydo~p63");
  EXPECT_NE(listed.find("LETT~2GD TXT"), std::string::npos) << listed;
  shell_.command("md mydo~p63\\new");
  EXPECT_TRUE(onHost("My Documents/new"));
  shell_.command("rd mydo~p63\\new");
  EXPECT_FALSE(onHost("My Documents/new"));
  // RD takes only an empty directory, so the letter goes first.
  fs::remove(shell_.hostPath('C', "My Documents/Letter to Anna.txt"));
  shell_.command("rd mydo~p63");
  EXPECT_FALSE(onHost("My Documents"));
}

}  // namespace
}  // namespace zebsh::testing
