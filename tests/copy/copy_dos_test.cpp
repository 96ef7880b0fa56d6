// COPY between host directories: the forms of the command, text and binary handling, joins,
// appends and touches, derived names, switches and the messages of every refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "copy/copy_fixture.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

// Runs COPY as typed commands in a whole shell, with host directories standing for drives C and D,
// and then inspects both the exact output and the files left behind. Each test gets its own
// harness, so files and settings do not carry over. Source files are prepared directly on the host
// and results read back the same way, which keeps the checks independent of the shell's own file
// handling. Commands that need key presses, or several commands in one session, go through run
// instead of command.
class CopyDosTest : public ::testing::Test {
 protected:
  void SetUp() override { harness.addDosDrive('D'); }
  ShellHarness harness;
};

// All sizes are copied onto the same destination, so wherever a shorter file follows a longer one,
// a destination that was not emptied first would show the old tail.
TEST_F(CopyDosTest, EverySizeArrivesByteForByte) {
  for (std::size_t size : boundarySizes()) harness.writeHostFile('C', sizedName(size), patternBytes(size));
  for (std::size_t size : boundarySizes()) {
    SCOPED_TRACE(size);
    EXPECT_EQ(harness.command("copy " + sizedName(size) + " d:copy.dat"), countLine(1));
    EXPECT_EQ(harness.readHostFile('D', "copy.dat"), patternBytes(size));
  }
}

TEST_F(CopyDosTest, KeepsTheSourceDateAndTime) {
  harness.writeHostFile('C', "old.txt", "old");
  const auto stamp = localFileTime(1988, 7, 9, 10, 11, 12);
  // The stamp must be set after the file is written, since writing dates it anew.
  fs::last_write_time(harness.hostPath('C', "old.txt"), stamp);
  EXPECT_EQ(harness.command("copy old.txt d:"), countLine(1));
  EXPECT_TRUE(nearlyAt(fs::last_write_time(harness.hostPath('D', "old.txt")), stamp));
}

TEST_F(CopyDosTest, TextModeStopsAtTheFirstCtrlZAndEndsWithOne) {
  // The length 10 is given because the bytes behind the end mark matter: five of text, the mark
  // and four of junk. b.txt ends in two marks, which a text join must both leave out.
  harness.writeHostFile('C', "a.txt",
                        std::string("one\r\n\x1A"
                                    "junk",
                                    10));
  harness.writeHostFile('C', "b.txt", std::string("two\r\n\x1A\x1A", 7));
  struct Case {
    std::string command;
    // The last sequence of bytes depends on two separate choices: whether reading stops at the
    // first mark, and whether a mark is added at the end. Text reading of a.txt gives 5 + 1 = 6
    // bytes, while /a on the destination alone keeps all 10 and adds one. A join reads both as
    // text, 5 + 5 + 1 = 11, and /b in front or on the first source gives 10 + 7 = 17. With /b on
    // the destination the sources are still read as text, and just the added mark is missing: 10.
    std::string result;
  } cases[] = {
      {"copy a.txt d:x", std::string("one\r\n\x1A"
                                     "junk",
                                     10)},                   // copying is binary
      {"copy /a a.txt d:x", std::string("one\r\n\x1A", 6)},  // text source
      {"copy a.txt /a d:x", std::string("one\r\n\x1A", 6)},  // from that source on
      {"copy a.txt d:x /a", std::string("one\r\n\x1A"
                                        "junk\x1A",
                                        11)},                           // only the end mark
      {"copy a.txt+b.txt d:x", std::string("one\r\ntwo\r\n\x1A", 11)},  // joins are text
      {"copy /b a.txt+b.txt d:x", std::string("one\r\n\x1A"
                                              "junktwo\r\n\x1A\x1A",
                                              17)},
      {"copy a.txt /b+b.txt d:x", std::string("one\r\n\x1A"
                                              "junktwo\r\n\x1A\x1A",
                                              17)},
      {"copy a.txt+b.txt d:x /b", std::string("one\r\ntwo\r\n", 10)},  // no end mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string output = harness.command(c.command);
    // Searched for and not compared, as joins list their source names before the count.
    EXPECT_NE(output.find(countLine(1)), std::string::npos) << output;
    EXPECT_EQ(harness.readHostFile('D', "x"), c.result);
  }
}

// The count is of files written, so two sources joined into one give 1. Names end in two CRs
// because the formatter keeps the CR of a \r\n and expands the LF to CR LF.
TEST_F(CopyDosTest, JoinListsItsSourcesAndCountsOneFile) {
  harness.writeHostFile('C', "a.txt", "aaa");
  harness.writeHostFile('C', "b.txt", "bbb");
  EXPECT_EQ(harness.command("copy a.txt+b.txt d:all.txt"), "A.TXT\r\r\nB.TXT\r\r\n" + countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "all.txt"), "aaabbb\x1A");
}

// Without a destination the first source is also the target, and the others are added to it. In
// text mode its old mark must go before the new text, or second would lie behind it and a text
// read would not reach it.
TEST_F(CopyDosTest, AppendAddsAfterTheOldEndMarkAndDatesTheFileNow) {
  harness.writeHostFile('C', "a", std::string("first\x1A", 6));
  harness.writeHostFile('C', "b", "second");
  const fs::path target = harness.hostPath('C', "a");
  // An old date, so that a file which kept its stamp cannot pass as one dated now.
  fs::last_write_time(target, localFileTime(1985, 1, 2, 3, 4, 6));
  EXPECT_EQ(harness.command("copy a+b"), "A\r\r\nB\r\r\n" + countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "a"), "firstsecond\x1A");
  EXPECT_EQ(harness.readHostFile('C', "b"), "second");
  EXPECT_TRUE(nearlyAt(fs::last_write_time(target), harnessNow()));

  harness.writeHostFile('C', "bin", std::string("x\x1Ay", 3));
  // In binary mode the 1Ah inside is plain data, so the new bytes go behind the y and no mark is
  // added.
  EXPECT_EQ(harness.command("copy /b bin+b"), "BIN\r\r\nB\r\r\n" + countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "bin"), std::string("x\x1Ay", 3) + "second");
}

// The form +,, changes the date alone. The bytes behind the 1Ah must survive, although a plus sign
// otherwise means a text join that would stop there.
TEST_F(CopyDosTest, TouchKeepsTheContentAndCountsTheFile) {
  harness.writeHostFile('C', "t.txt", std::string("keep\x1Ame", 7));
  const fs::path target = harness.hostPath('C', "t.txt");
  fs::last_write_time(target, localFileTime(1985, 1, 2, 3, 4, 6));
  const std::string output = harness.command("copy t.txt+,,");
  EXPECT_NE(output.find(countLine(1)), std::string::npos) << output;
  EXPECT_EQ(harness.readHostFile('C', "t.txt"), std::string("keep\x1Ame", 7));
  EXPECT_TRUE(nearlyAt(fs::last_write_time(target), harnessNow()));
}

// The copy keeps its name and goes to the current drive, C. The pattern matches x.txt again along
// with y.txt, hence a count of 2, and z.doc must stay away.
TEST_F(CopyDosTest, OneNameCopiesIntoTheCurrentDirectory) {
  harness.writeHostFile('D', "x.txt", "from d");
  harness.writeHostFile('D', "y.txt", "y from d");
  harness.writeHostFile('D', "z.doc", "not this");
  EXPECT_EQ(harness.command("copy d:x.txt"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "x.txt"), "from d");
  const std::string listed = harness.command("copy d:*.txt");
  EXPECT_NE(listed.find("D:X.TXT\r\r\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("D:Y.TXT\r\r\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find(countLine(2)), std::string::npos) << listed;
  EXPECT_EQ(harness.readHostFile('C', "y.txt"), "y from d");
  EXPECT_FALSE(fs::exists(harness.hostPath('C', "z.doc")));
}

TEST_F(CopyDosTest, DirectoriesAndDrivesStandForAllTheirFiles) {
  fs::create_directories(harness.hostPath('C', "sub"));
  harness.writeHostFile('C', "sub/one.txt", "1");
  harness.writeHostFile('C', "sub/two.bin", patternBytes(3000));
  // A directory as source stands for its files, so both arrive in the root of D under their own
  // names.
  EXPECT_NE(harness.command("copy sub d:").find(countLine(2)), std::string::npos);
  EXPECT_EQ(harness.readHostFile('D', "one.txt"), "1");
  EXPECT_EQ(harness.readHostFile('D', "two.bin"), patternBytes(3000));
  fs::create_directories(harness.hostPath('D', "back"));
  // An existing directory as destination receives the file under its old name. The count is 1,
  // since two.bin, also on D by now, does not match.
  EXPECT_NE(harness.command("copy d:*.txt d:back").find(countLine(1)), std::string::npos);
  EXPECT_EQ(harness.readHostFile('D', "back/one.txt"), "1");
}

// A typed token is limited to 66 characters, but the path built from it may be longer. The
// directory with \*.bak has 62 characters and passes as a token, while the finished path of 69
// needs the larger buffers.
TEST_F(CopyDosTest, ADeepDirectoryTakesNamesAsLongAsThePathBuffersHold) {
  // 56 characters of directory: a name of 12 makes 69, which the path buffers hold.
  const std::string deep = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff";
  fs::create_directories(harness.hostPath('C', deep));
  harness.writeHostFile('D', "longname.txt", "long");
  harness.writeHostFile('D', "abcdefgh.txt", "eight");
  const std::string target = "c:\\aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff";
  EXPECT_EQ(harness.command("copy d:longname.txt " + target), countLine(1));
  // The destination name is derived per source file, so the directory is kept and just the
  // extension changes to bak.
  EXPECT_EQ(harness.command("copy d:*.txt " + target + "\\*.bak"),
            "D:ABCDEFGH.TXT\r\r\nD:LONGNAME.TXT\r\r\n" + countLine(2));
  EXPECT_EQ(harness.readHostFile('C', deep + "/longname.txt"), "long");
  EXPECT_EQ(harness.readHostFile('C', deep + "/abcdefgh.bak"), "eight");
}

// In a join of patterns the first one picks the files, and the * in the second takes the name just
// found: a.txt is joined with a.ref, b.txt with b.ref. That makes two destination files, so the
// count is 2 although four were read.
TEST_F(CopyDosTest, DerivedNamesAndJoinsOfMatchingPairs) {
  harness.writeHostFile('C', "a.txt", "A-text");
  harness.writeHostFile('C', "a.ref", "A-ref");
  harness.writeHostFile('C', "b.txt", "B-text");
  harness.writeHostFile('C', "b.ref", "B-ref");
  EXPECT_NE(harness.command("copy *.txt d:*.bak").find(countLine(2)), std::string::npos);
  EXPECT_EQ(harness.readHostFile('D', "a.bak"), "A-text");
  EXPECT_EQ(harness.readHostFile('D', "b.bak"), "B-text");
  EXPECT_NE(harness.command("copy *.txt+*.ref d:*.all").find(countLine(2)), std::string::npos);
  EXPECT_EQ(harness.readHostFile('D', "a.all"), "A-textA-ref\x1A");
  EXPECT_EQ(harness.readHostFile('D', "b.all"), "B-textB-ref\x1A");
}

// Covers all byte values, including 1Ah, which must not end the copy as single files are copied in
// binary. Clearing bit 7 maps 80h to 00h and FFh to 7Fh, and the length stays 256.
TEST_F(CopyDosTest, ClearingBitSeven) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  harness.writeHostFile('C', "bytes", all);
  EXPECT_EQ(harness.command("copy /z bytes d:"), countLine(1));
  std::string masked = all;
  for (char& c : masked) c = static_cast<char>(c & 0x7F);
  EXPECT_EQ(harness.readHostFile('D', "bytes"), masked);
}

TEST_F(CopyDosTest, RefusalsDoNothing) {
  harness.writeHostFile('C', "a", "a");
  harness.writeHostFile('C', "b", "b");
  struct Case {
    std::string command;
    std::string output;
  } cases[] = {
      {"copy /x a d:", "Fejl i parameter: '/x'\r\n"},
      // the argument is lower-cased before its switches are looked at
      {"copy a /Q d:", "Fejl i parameter: '/q'\r\n"},
      {"copy a=d:b", "Syntaks fejl\r\n"},
      {"copy a b d:c", "Fejl i parameter-antal\r\n"},
      // an argument of switches only names nothing
      {"copy /v", "Filnavn(e) mangler\r\n"},
      {"copy /a /b", "Filnavn(e) mangler\r\n"},
      // a drive prefix that is no letter never reaches the host
      {"copy a ]:b", "Ulovlig diskbetegnelse\r\n"},
      {"copy [:a d:", "Ulovlig diskbetegnelse\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(harness.command(c.command), c.output);
  }
  // Checked once after all the refusals: none of them may have created a destination file.
  EXPECT_TRUE(fs::is_empty(harness.hostPath('D')));
}

// A source that is not found still ends with a count, unlike the refusals of a malformed command.
// In the join the text taken from a is kept, closed with its end mark and counted, although the
// second source failed.
TEST_F(CopyDosTest, MissingSourceEndsTheCommandAfterEarlierWork) {
  harness.writeHostFile('C', "a", "a");
  EXPECT_EQ(harness.command("copy nothere.txt d:"), "Fil ikke fundet\r\n" + countLine(0));
  // A pattern that matches nothing is listed before its error.
  EXPECT_EQ(harness.command("copy a+none*.x d:j"), "A\r\r\nNONE*.X\r\r\nFil ikke fundet\r\n" + countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "j"), "a\x1A");
}

TEST_F(CopyDosTest, OverlongNamesAreRefusedWhole) {
  harness.writeHostFile('C', "a", "a");
  // One character above the 66 that a path token may have.
  const std::string longName(67, 'x');
  // The long name is tried as source, as destination and as second part of a join, where d:j must
  // not be started for the first part. The last command has a token of just 22 characters, but its
  // 20-character password is refused too.
  for (const std::string& command :
       {"copy " + longName + " d:", "copy a d:" + longName, "copy a+" + longName + " d:j",
        "copy a;" + std::string(20, 'p') + " d:"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(harness.command(command), "Filnavn for langt\r\n");
  }
  EXPECT_TRUE(fs::is_empty(harness.hostPath('D')));
}

// Without memory for the buffer the command ends before the destination is created, and prints no
// count of files.
TEST_F(CopyDosTest, NoTransferBufferMeansNothingIsCopied) {
  harness.writeHostFile('C', "a", "a");
  harness.config().memoryGrowthFails = true;
  EXPECT_EQ(harness.command("copy a d:"), "For lidt lager\r\n");
  EXPECT_TRUE(fs::is_empty(harness.hostPath('D')));
}

TEST_F(CopyDosTest, ConfirmationAsksForEachFileInUpperCase) {
  harness.writeHostFile('C', "a.txt", "a");
  harness.writeHostFile('C', "b.txt", "b");
  // The two keys are supplied in advance, a yes followed by a no.
  const RunResult result = harness.run("/C copy /c *.txt d:", "jn");
  // Each name is asked once; the answers go to the files in the order they were asked.
  const std::size_t first = result.output.find(".TXT (j/n) ? j\r\n");
  const std::size_t second = result.output.find(".TXT (j/n) ? n\r\n");
  ASSERT_NE(first, std::string::npos) << result.output;
  ASSERT_NE(second, std::string::npos) << result.output;
  // The letter in front of .TXT tells which file got which answer, so the test does not depend on
  // the order in which the directory lists a.txt and b.txt.
  const std::string yes(1, result.output[first - 1]);
  const std::string no(1, result.output[second - 1]);
  EXPECT_NE(result.output.find(countLine(1)), std::string::npos);
  // Prompts show names in upper case while the host files are in lower case, hence the translation
  // back to a or b.
  EXPECT_TRUE(fs::exists(harness.hostPath('D', (yes == "A" ? "a" : "b") + std::string(".txt"))));
  EXPECT_FALSE(fs::exists(harness.hostPath('D', (no == "A" ? "a" : "b") + std::string(".txt"))));
}

TEST_F(CopyDosTest, CommandBrokenOffLeavesNoPartFile) {
  harness.writeHostFile('C', "a.txt", "first");
  harness.writeHostFile('C', "b.txt", "second");
  // Ctrl-C after the second answer: the join begun in d:j is given up, and the next COPY runs
  // normally.
  const RunResult result = harness.run("/C copy /c a.txt+b.txt d:j!copy b.txt d:k", "jj\x03");
  // The output goes on to the second prompt, which proves that the join had begun when the break
  // came.
  EXPECT_NE(result.output.find("A.TXT (j/n) ? j\r\nB.TXT (j/n) ? "), std::string::npos) << result.output;
  // The count comes from the second COPY, which shows that the shell continued with the rest of
  // the line.
  EXPECT_NE(result.output.find(countLine(1)), std::string::npos) << result.output;
  // A join that is broken off must remove its destination, or a file with only the first source
  // would look like a finished copy.
  EXPECT_FALSE(fs::exists(harness.hostPath('D', "j")));
  EXPECT_EQ(harness.readHostFile('D', "k"), "second");
}

TEST_F(CopyDosTest, ReadOnlySourceGivesReadOnlyCopy) {
  harness.writeHostFile('C', "ro.txt", "locked");
  // Taking away write permission has to follow writeHostFile, which could not fill a read-only
  // file. It is what makes the file read-only to the shell.
  fs::permissions(harness.hostPath('C', "ro.txt"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(harness.command("copy ro.txt d:"), countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "ro.txt"), "locked");
  // The content must be written before the destination becomes read-only, so both the text and the
  // missing permission are checked.
  EXPECT_EQ(fs::status(harness.hostPath('D', "ro.txt")).permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST_F(CopyDosTest, HiddenFilesNeedTheSystemSwitchAndStayHiddenWithIt) {
  harness.writeHostFile('C', "a.txt", "secret");
  // A destination name with a password makes the copy hidden; only /s finds it, and /s keeps it
  // hidden in its own copy, which plain COPY then cannot find either.
  const RunResult result = harness.run(
      "/C copy a.txt d:b.txt;pw!copy d:b.txt d:c.txt!copy /s d:b.txt d:e.txt!copy d:e.txt d:f.txt!copy /s "
      "d:e.txt "
      "d:g.txt!copy d:g.txt d:h.txt");
  // Six commands, in pairs: a copy that works and counts 1, then a plain COPY of its result that
  // finds nothing and counts 0. The first hides b.txt by its password, the third and fifth reach a
  // hidden source with /s and pass the attribute on to e.txt and g.txt.
  EXPECT_EQ(result.output, countLine(1) + "Fil ikke fundet\r\n" + countLine(0) + countLine(1) +
                               "Fil ikke fundet\r\n" + countLine(0) + countLine(1) + "Fil ikke fundet\r\n" +
                               countLine(0));
  // Read straight from the host directory, where the hidden attribute does not get in the way.
  EXPECT_EQ(harness.readHostFile('D', "e.txt"), "secret");
  EXPECT_EQ(harness.readHostFile('D', "g.txt"), "secret");
  EXPECT_FALSE(fs::exists(harness.hostPath('D', "c.txt")));
}

}  // namespace
}  // namespace zebsh::testing
