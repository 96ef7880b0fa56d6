// REN and RENAME: wildcard patterns, the directory of the old names, an existing new name,
// questions, and the refusal of an overlong target.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/test_drives.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

class RenameTest : public ::testing::Test {
 protected:
  void writeFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) harness.writeHostFile('C', name, name);
  }
  bool exists(const char* name) { return hostFileExists(harness, 'C', name); }

  ShellHarness harness;
};

TEST_F(RenameTest, WildcardPatternsTakeTheirCharactersFromTheOldName) {
  struct Case {
    const char* commandLine;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"ren *.txt *.bak", "LETTER.TXT", "LETTER.BAK"},
      {"rename letter.txt x*.*", "LETTER.TXT", "XETTER.TXT"},
      {"ren ab ???.bak", "AB", "AB.BAK"},
      {"ren letter.txt new.txt", "LETTER.TXT", "NEW.TXT"},
      {"ren sub\\letter.txt new.txt", "SUB/LETTER.TXT", "SUB/NEW.TXT"},
      {"ren c:\\sub\\*.txt *.bak", "SUB/LETTER.TXT", "SUB/LETTER.BAK"},
      // A directory as the source stands for every file in it.
      {"ren sub *.bak", "SUB/LETTER.TXT", "SUB/LETTER.BAK"},
  };
  for (const Case& c : cases) {
    fs::remove_all(harness.hostPath('C'));
    fs::create_directories(harness.hostPath('C'));
    writeFiles({c.before});
    EXPECT_EQ(harness.command(c.commandLine), "") << c.commandLine;
    EXPECT_FALSE(exists(c.before)) << c.commandLine;
    EXPECT_TRUE(exists(c.after)) << c.commandLine;
  }
}

TEST_F(RenameTest, EveryMatchIsRenamedUntilANewNameExists) {
  writeFiles({"A.TXT", "B.TXT", "C.TXT", "B.BAK"});
  // A.TXT goes first; B.BAK is in the way of B.TXT, and the command stops there.
  EXPECT_EQ(harness.command("ren *.txt *.bak"), "Filen findes\r\n\r\n");
  EXPECT_TRUE(exists("A.BAK"));
  EXPECT_TRUE(exists("B.TXT"));
  EXPECT_TRUE(exists("C.TXT"));
  EXPECT_EQ(harness.readHostFile('C', "B.BAK"), "B.BAK");
}

TEST_F(RenameTest, QuestionsSkipTheFilesAnsweredNo) {
  writeFiles({"A.TXT", "B.TXT"});
  EXPECT_EQ(harness.run("/C ren /c *.txt *.bak", "nj").output, "A.TXT (j/n) ? n\r\nB.TXT (j/n) ? j\r\n");
  EXPECT_TRUE(exists("A.TXT"));
  EXPECT_TRUE(exists("B.BAK"));
}

TEST_F(RenameTest, OverlongTargetNameIsRefusedAndNothingChanges) {
  writeFiles({"A.TXT"});
  EXPECT_EQ(harness.command("ren a.txt abcdefghijklmnopqrstuvwx.txt"), "Filnavn for langt\r\n");
  EXPECT_TRUE(exists("A.TXT"));
  // A wildcard pattern is bounded by the shorter limit of the wildcard mapping.
  EXPECT_EQ(harness.command("ren a.txt abcdefghij*.txt"), "Filnavn for langt\r\n");
  EXPECT_TRUE(exists("A.TXT"));
}

TEST_F(RenameTest, WhatRenRefuses) {
  writeFiles({"A.TXT", "SUB/X.TXT"});
  struct Case {
    const char* commandLine;
    const char* output;
  };
  const Case cases[] = {
      {"ren", "Filnavn(e) mangler\r\n"},
      {"rename", "Filnavn(e) mangler\r\n"},
      {"ren nothing.txt b.txt", "Fil ikke fundet\r\n"},
      {"ren su* x*", "Fil ikke fundet\r\n"},  // only a directory matches; it keeps its name
      {"ren a.txt nowhere\\b.txt", "Katalogsti ikke fundet\r\n"},
      {"ren q:a.txt b.txt", "Ulovlig diskbetegnelse\r\n"},
      {"ren /x a.txt b.txt", "Fejl i parameter: '/x'\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(harness.command(c.commandLine), c.output) << c.commandLine;
  EXPECT_TRUE(exists("A.TXT"));
  EXPECT_TRUE(exists("SUB/X.TXT"));
}

TEST_F(RenameTest, ZebRenameWithPatternAndExistingName) {
  addSssdFixture(harness, 'A');
  EXPECT_EQ(harness.command("ren a:*.bin *.dat"), "");
  const std::string listing = harness.command("dir a:*.dat");
  for (const char* name : {"EMPTY    DAT", "RECORD   DAT", "ODD      DAT", "MULTI    DAT"}) {
    EXPECT_NE(listing.find(name), std::string::npos) << name << listing;
  }
  // The ZEB layer refuses a name that exists, as access denied.
  EXPECT_EQ(harness.command("ren a:notes.txt locked.txt"), "Filen findes\r\n\r\n");
  EXPECT_NE(harness.command("type a:notes.txt").find("Line one"), std::string::npos);
}

}  // namespace
}  // namespace zebsh::testing
