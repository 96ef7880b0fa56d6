// TYPE and MORE: line ends, the Ctrl-Z end, headers of a wildcard series, paging and the
// refusals.
#include <gtest/gtest.h>

#include <string>

#include "commands/commands.h"
#include "commands/test_drives.h"
#include "fs/file_access.h"
#include "shell/recovery.h"
#include "support/fake_host.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

const std::string pauseMessage = "Tryk p} en tast n}r du er klar . . .";
const std::string pauseErased = "\r" + std::string(36, ' ') + "\r";

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int n = 0; n < times; ++n) all += text;
  return all;
}

class TypeTest : public ::testing::Test {
 protected:
  ShellHarness harness;
};

TEST_F(TypeTest, LineEndsAndTheCtrlZEnd) {
  struct Case {
    const char* what;
    std::string content;
    std::string shown;
  };
  const Case cases[] = {
      {"empty file", "", "\r\n"},
      {"CR LF lines keep their CR", "ab\r\ncd\r\n", "ab\r\r\ncd\r\r\n"},
      {"LF-only lines", "ab\ncd\n", "ab\r\ncd\r\n"},
      {"last line without an end", "ab\ncd", "ab\r\ncd\r\n"},
      {"tabs and lone CRs pass", "a\tb\rc\n", "a\tb\rc\r\n"},
      {"Ctrl-Z ends the text",
       std::string("ab\n\x1a"
                   "cd\n",
                   7),
       "ab\r\n"},
      {"Ctrl-Z mid-line",
       "ab\x1a"
       "cd",
       "ab\r\n"},
      {"Ctrl-Z first", "\x1a\n", "\r\n"},
      {"Ctrl-Z beyond the first block", std::string(300, 'a') + "\x1a" + "zz\n",
       std::string(300, 'a') + "\r\n"},
      {"a NUL byte is text", std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
      {"blocks of line feeds alone", std::string(600, '\n'), repeated("\r\n", 600)},
      {"lines across blocks", repeated("0123456789abcdefghijklmnopqrstuvwxyz\r\n", 30),
       repeated("0123456789abcdefghijklmnopqrstuvwxyz\r\r\n", 30)},
  };
  for (const Case& c : cases) {
    harness.writeHostFile('C', "T.TXT", c.content);
    EXPECT_EQ(harness.command("type t.txt"), c.shown) << c.what;
  }
}

TEST_F(TypeTest, ZebFileIsShownWhole) {
  addSssdFixture(harness, 'A');
  EXPECT_EQ(
      harness.command("type a:notes.txt"),
      "Line one of the notes.\r\r\nLine two.\r\r\n\tIndented third line.\r\r\nLast line without an end\r\n");
  // Another user's file is not there for user 0.
  EXPECT_EQ(harness.command("type a:user5.txt"), "Fil ikke fundet\r\n");
}

TEST_F(TypeTest, WildcardSeriesFramesEachNameInTheHeaderStrings) {
  harness.writeHostFile('C', "SUB/A.TXT", "one\n");
  harness.writeHostFile('C', "SUB/B.TXT", "two");
  harness.writeHostFile('C', "SUB/C.DAT", "not shown\n");
  EXPECT_EQ(harness.command("type sub\\*.txt"),
            "\r\n\x1bpSUB\\A.TXT:\x1bq\r\none\r\n"
            "\r\n\x1bpSUB\\B.TXT:\x1bq\r\ntwo\r\n");
  // $ON and $OFF from the environment, with their escapes decoded; the path shows as typed,
  // upper-cased.
  harness.config().environment = {"$ON=\\033[7m", "$OFF=<"};
  EXPECT_EQ(harness.command("type c:sub\\?.txt"),
            "\r\n\x1b[7mC:SUB\\A.TXT:<\r\none\r\n"
            "\r\n\x1b[7mC:SUB\\B.TXT:<\r\ntwo\r\n");
}

TEST_F(TypeTest, ZebWildcardSeries) {
  addSssdFixture(harness, 'A');
  EXPECT_EQ(
      harness.command("type a:*.txt"),
      "\r\n\x1bpA:NOTES.TXT:\x1bq\r\n"
      "Line one of the notes.\r\r\nLine two.\r\r\n\tIndented third line.\r\r\nLast line without an end\r\n"
      "\r\n\x1bpA:LOCKED.TXT:\x1bq\r\nread-only\r\r\n");
}

// 30 lines: the first pause comes at the 23rd paged line end; in a series the header takes two.
TEST_F(TypeTest, PagingPausesAfterTwentyThreeLines) {
  std::string content;
  std::string lines[31];
  for (int i = 1; i <= 30; ++i) {
    lines[i] = "line " + std::to_string(i);
    content += lines[i] + "\n";
  }
  harness.writeHostFile('C', "LONG.TXT", content);
  std::string paged;
  for (int i = 1; i <= 30; ++i) {
    paged += lines[i] + "\r\n";
    if (i == 23) paged += pauseMessage + pauseErased;
  }
  EXPECT_EQ(harness.run("/C type /p long.txt", "x").output, paged);
  std::string unpaged;
  for (int i = 1; i <= 30; ++i) unpaged += lines[i] + "\r\n";
  EXPECT_EQ(harness.command("type long.txt"), unpaged);

  std::string series = "\r\n\x1bpLONG.TXT:\x1bq\r\n";
  for (int i = 1; i <= 30; ++i) {
    series += lines[i] + "\r\n";
    if (i == 21) series += pauseMessage + pauseErased;
  }
  EXPECT_EQ(harness.run("/C type long.tx? /p", "x").output, series);
}

// Ctrl-C at a pause abandons TYPE; the one file a ZEB drive can hold open is free again for the
// next command.
TEST(TypeInterruptTest, CtrlCAtAPauseAbandonsTheFileAndReleasesIt) {
  FakeHost host;
  host.addZebDrive(0, sssd8Format());
  std::string content;
  for (int i = 1; i <= 30; ++i) content += "line " + std::to_string(i) + "\n";
  const FileHandle written = fileCreate("A:LONG.TXT", 0);
  ASSERT_GE(written, 0);
  ASSERT_EQ(fileWrite(written, content.data(), static_cast<uint16_t>(content.size())),
            static_cast<int32_t>(content.size()));
  ASSERT_EQ(fileClose(written), 0);

  host.keys = "\x03";
  char paged[] = "/p a:long.txt";
  EXPECT_THROW(typeCommand(paged, paged), RecoveryExit);
  EXPECT_NE(host.output().find("line 23\r\n" + pauseMessage), std::string::npos) << host.output();
  EXPECT_EQ(host.output().find("line 24"), std::string::npos) << host.output();

  host.writes.clear();
  char again[] = "a:long.txt";
  typeCommand(again, again);
  EXPECT_EQ(host.output().substr(0, 16), "line 1\r\nline 2\r\n");
}

TEST_F(TypeTest, WhatTypeRefuses) {
  harness.writeHostFile('C', "SUB/A.TXT", "a\n");
  harness.writeHostFile('C', "B.TXT", "b\n");
  struct Case {
    const char* commandLine;
    const char* output;
  };
  const Case cases[] = {
      {"type", "Filnavn(e) mangler\r\n"},
      {"type /p", "Filnavn(e) mangler\r\n"},  // completed to *.*: a name is wanted
      {"type c:", "Filnavn(e) mangler\r\n"},
      {"type sub", "Filnavn(e) mangler\r\n"},
      {"type sub\\", "Filnavn(e) mangler\r\n"},
      {"type nothing.txt", "Fil ikke fundet\r\n"},
      {"type sub\\nothing.txt", "Fil ikke fundet\r\n"},
      {"type nowhere\\a.txt", "Katalogsti ikke fundet\r\n"},
      {"type q:a.txt", "Ulovlig diskbetegnelse\r\n"},
      {"type /x b.txt", "Fejl i parameter: '/x'\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(harness.command(c.commandLine), c.output) << c.commandLine;
  // A drive without any file has nothing to complete to.
  harness.addZebDrive('E', "8in-sssd");
  EXPECT_EQ(harness.command("type e:"), "Fil ikke fundet\r\n");
}

// MORE copies standard input, here the console: each line comes back after the console's own
// echo, its carriage return kept, and Ctrl-Z ends it.
TEST_F(TypeTest, MoreCopiesStandardInputToItsEnd) {
  EXPECT_EQ(harness.run("/C more", "hello\rworld\r\x1a\r").output,
            "hello\r\nhello\r\r\nworld\r\nworld\r\r\n\x1a\r\n");
}

}  // namespace
}  // namespace zebsh::testing
