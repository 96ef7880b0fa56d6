// DEL, ERASE, ERA, DELQ and ERAQ: the "*.*" confirmation, the per-file questions, files that
// stay, and the ZEB user numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/test_drives.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

// Runs the delete commands through the whole shell and checks both what is printed and which files
// are left. A test writes files to host drive C or mounts a ZEB image as A, then passes a command
// line to the harness, with the keys to be typed when a question is expected. The host files are
// looked up directly on disk, while files on the ZEB image are looked for in a following DIR. The
// harness and its drives last for one test, so rounds of a loop share them and must write their
// files again.
class DeleteTest : public ::testing::Test {
 protected:
  // Each file holds its own name as content, so none is empty. A name such as "SUB/A.TXT" puts the
  // file in a subdirectory.
  void writeFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) harness.writeHostFile('C', name, name);
  }
  bool exists(const char* name) { return hostFileExists(harness, 'C', name); }

  ShellHarness harness;
};

TEST_F(DeleteTest, AllFilesNeedOneConfirmation) {
  struct Case {
    const char* commandLine;
    const char* answer;
    bool deleted;
    std::string named;  // the directory the command names; the other one is never touched
    std::string other;
  };
  // Only j and y, in either case, confirm; a bare Enter or another letter refuses. A drive or a
  // directory named alone counts as all its files, so "del c:" and "del sub" ask too.
  const Case cases[] = {
      {"del *.*", "j\r", true, "", "SUB/"},   {"del *.*", "J\r", true, "", "SUB/"},
      {"erase *.*", "y\r", true, "", "SUB/"}, {"era *.*", "Y\r", true, "", "SUB/"},
      {"del *.*", "n\r", false, "", "SUB/"},  {"del *.*", "\r", false, "", "SUB/"},
      {"del *.*", "x\r", false, "", "SUB/"},  {"del c:", "j\r", true, "", "SUB/"},
      {"del c:", "n\r", false, "", "SUB/"},   {"del sub", "j\r", true, "SUB/", ""},
  };
  // The files are written anew each round, because a confirmed case has removed some of them.
  for (const Case& c : cases) {
    writeFiles({"A.TXT", "B.DAT", "SUB/A.TXT", "SUB/B.DAT"});
    const std::string output = harness.run(std::string("/C ") + c.commandLine, c.answer).output;
    EXPECT_EQ(output.rfind("Er du sikker (j/n) ? ", 0), 0u) << c.commandLine << " " << c.answer;
    // The second search starts one past the first hit: the first "(j/n)" is at 13, so it looks
    // from 14 on and must find nothing.
    EXPECT_EQ(output.find("(j/n)", output.find("(j/n)") + 1), std::string::npos)
        << "asked once: " << c.commandLine;
    for (const char* name : {"A.TXT", "B.DAT"}) {
      EXPECT_EQ(exists((c.named + name).c_str()), !c.deleted)
          << c.commandLine << " " << c.answer << " " << name;
      EXPECT_TRUE(exists((c.other + name).c_str())) << c.commandLine << " " << name;
    }
  }
}

TEST_F(DeleteTest, AllFilesQuestionTranscript) {
  writeFiles({"A.TXT"});
  // The typed line is echoed with its carriage return; a refusal leaves a line end owed.
  EXPECT_EQ(harness.run("/C del *.*", "n\r").output, "Er du sikker (j/n) ? n\r\r\n\r\n");
  EXPECT_EQ(harness.run("/C del *.*", "\r").output, "Er du sikker (j/n) ? \r\r\n\r\n");
  // Only one character fits before Enter.
  EXPECT_EQ(harness.run("/C del *.*", "nj\r").output, "Er du sikker (j/n) ? n\r\r\n\r\n");
  // All three refusals must have kept the file, or the confirmed command below would have nothing
  // to delete.
  EXPECT_TRUE(exists("A.TXT"));
  EXPECT_EQ(harness.run("/C del *.*", "j\r").output, "Er du sikker (j/n) ? j\r\r\n");
  EXPECT_FALSE(exists("A.TXT"));
}

TEST_F(DeleteTest, HiddenFilesAreNeverMatched) {
  writeFiles({"A.TXT", "HIDDEN.TXT"});
  // 0x02 is the DOS hidden attribute. Hidden files are passed over when names are matched, so even
  // the exact name gives "not found".
  setDosAttributes(harness, "C:\\HIDDEN.TXT", 0x02);
  EXPECT_EQ(harness.command("del hidden.txt"), "Fil ikke fundet\r\n");
  EXPECT_EQ(harness.run("/C del *.*", "j\r").output, "Er du sikker (j/n) ? j\r\r\n");
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_TRUE(exists("HIDDEN.TXT"));
  EXPECT_EQ(harness.command("ren hidden.txt other.txt"), "Fil ikke fundet\r\n");
  EXPECT_EQ(harness.command("type hidden.txt"), "Fil ikke fundet\r\n");
  EXPECT_EQ(harness.command("dir /a hidden.txt").find("HIDDEN"), std::string::npos);
  EXPECT_TRUE(exists("HIDDEN.TXT"));
}

TEST_F(DeleteTest, NamesWithoutAllFilesDeleteWithoutAsking) {
  for (const char* commandLine : {"del *.txt", "del ????????.???", "del a.txt"}) {
    writeFiles({"A.TXT", "B.TXT"});
    EXPECT_EQ(harness.command(commandLine), "") << commandLine;
    EXPECT_FALSE(exists("A.TXT")) << commandLine;
    // The right side is true only for "del a.txt", the one command here that must leave B.TXT.
    EXPECT_EQ(exists("B.TXT"), std::string(commandLine) == "del a.txt") << commandLine;
  }
}

TEST_F(DeleteTest, EachFileIsAskedForWithOneKey) {
  for (const char* commandLine : {"delq *.bak", "eraq *.bak", "del /c *.bak", "del *.bak /c"}) {
    writeFiles({"A.BAK", "B.BAK", "C.BAK", "D.TXT"});
    // Three keys answer three questions without Enter: j deletes A.BAK, n and x keep the other
    // two. D.TXT does not match and uses up no key.
    EXPECT_EQ(harness.run(std::string("/C ") + commandLine, "jnx").output,
              "A.BAK (j/n) ? j\r\nB.BAK (j/n) ? n\r\nC.BAK (j/n) ? x\r\n")
        << commandLine;
    EXPECT_FALSE(exists("A.BAK")) << commandLine;
    EXPECT_TRUE(exists("B.BAK")) << commandLine;
    EXPECT_TRUE(exists("C.BAK")) << "any other key is no: " << commandLine;
    EXPECT_TRUE(exists("D.TXT")) << commandLine;
  }
  // DELQ of all files asks per file and not "Er du sikker".
  fs::remove_all(harness.hostPath('C'));
  // The drive's root went with its contents and has to exist again. Without the clearing, the
  // B.BAK, C.BAK and D.TXT left by the loop would bring further questions.
  fs::create_directories(harness.hostPath('C'));
  writeFiles({"A.BAK"});
  EXPECT_EQ(harness.run("/C delq *.*", "y").output, "A.BAK (j/n) ? y\r\n");
  EXPECT_FALSE(exists("A.BAK"));
}

TEST_F(DeleteTest, ReadOnlyFileStaysWithAMessageAndTheRestGoes) {
  writeFiles({"A.TXT", "LOCKED.TXT", "Z.TXT"});
  // Without the owner's write permission the shell treats the host file as read-only.
  fs::permissions(harness.hostPath('C', "LOCKED.TXT"), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(harness.command("del locked.txt"), "Fil ikke slettet: LOCKED.TXT - Kan ikke udf|res\r\n\r\n");
  // The failure does not end the command: A.TXT and Z.TXT must both be gone afterwards.
  EXPECT_EQ(harness.command("del *.txt"), "Fil ikke slettet: LOCKED.TXT - Kan ikke udf|res\r\n\r\n");
  EXPECT_TRUE(exists("LOCKED.TXT"));
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_FALSE(exists("Z.TXT"));
}

TEST_F(DeleteTest, WhatDelRefuses) {
  writeFiles({"A.TXT", "SUB/B.TXT"});
  struct Case {
    const char* commandLine;
    const char* output;
  };
  const Case cases[] = {
      {"del", "Filnavn(e) mangler\r\n"},
      {"erase", "Filnavn(e) mangler\r\n"},
      {"delq", "Filnavn(e) mangler\r\n"},
      {"del nothing.txt", "Fil ikke fundet\r\n"},
      {"del nowhere\\a.txt", "Katalogsti ikke fundet\r\n"},
      {"del q:a.txt", "Ulovlig diskbetegnelse\r\n"},
      {"del /x a.txt", "Fejl i parameter: '/x'\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(harness.command(c.commandLine), c.output) << c.commandLine;
  // "del /x a.txt" names an existing file, so its survival shows that a bad switch stops the
  // command before anything is deleted.
  EXPECT_TRUE(exists("A.TXT"));
  EXPECT_TRUE(exists("SUB/B.TXT"));
}

// The 8-inch fixture as user 0: LOCKED.TXT is read-only, SYSTEM.SYS a system file, USER5.TXT
// belongs to user 5.
TEST_F(DeleteTest, ZebAllFilesSparesReadOnlyAndOtherUsers) {
  addSssdFixture(harness, 'A');
  EXPECT_NE(
      harness.run("/C del a:*.*", "j\r").output.find("Fil ikke slettet: a:LOCKED.TXT - Kan ikke udf|res\r\n"),
      std::string::npos);
  // /a lists system files as well, so SYSTEM.SYS missing here means deleted and not merely left
  // out.
  const std::string left = harness.command("dir /a a:");
  EXPECT_NE(left.find("LOCKED   TXT"), std::string::npos) << left;
  EXPECT_EQ(left.find("NOTES"), std::string::npos) << left;
  EXPECT_EQ(left.find("SYSTEM"), std::string::npos) << "system files are deleted too: " << left;
  EXPECT_NE(left.find("        1 Fil(er)"), std::string::npos) << left;
  // User 5's file survives, and its owner can delete it.
  EXPECT_NE(harness.command("user 5!dir a:").find("USER5    TXT"), std::string::npos);
  // The "!" joins the commands into one run, so user 5 still holds for both DEL and DIR. As user 0
  // the file would not be listed, deleted or not.
  EXPECT_EQ(harness.command("user 5!del a:user5.txt!dir a:user5.txt").find("USER5    TXT"),
            std::string::npos);
}

TEST_F(DeleteTest, ZebQuestionsShowTheDirectoryPartAsTyped) {
  addSssdFixture(harness, 'A');
  // Keys are used in directory order: n for RECORD, j for ODD, n for MULTI. The "a:" keeps its
  // typed lower case while the names appear in upper case.
  EXPECT_EQ(harness.run("/C delq a:*.bin", "njn").output,
            "a:RECORD.BIN (j/n) ? n\r\na:ODD.BIN (j/n) ? j\r\na:MULTI.BIN (j/n) ? n\r\n");
  const std::string left = harness.command("dir a:*.bin");
  EXPECT_NE(left.find("RECORD"), std::string::npos);
  EXPECT_EQ(left.find("ODD"), std::string::npos);
  EXPECT_NE(left.find("MULTI"), std::string::npos);
  EXPECT_EQ(harness.command("del a:nothing.txt"), "Fil ikke fundet\r\n");
}

}  // namespace
}  // namespace zebsh::testing
