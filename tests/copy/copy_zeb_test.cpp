// COPY on ZEB images: into and out of every format, between two images of different
// geometries and within one image, joins and appends on an image, a full disk and a full
// directory, and the image fixtures' system, read-only and other users' files.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <string>

#include "copy/copy_fixture.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

class CopyZebTest : public ::testing::Test {
 protected:
  void SetUp() override { harness.addDosDrive('D'); }
  void writeBoundaryFiles() {
    for (std::size_t size : boundarySizes())
      harness.writeHostFile('C', sizedName(size), patternBytes(size, 7));
  }
  void expectBoundaryFilesOn(char letter, const std::string& extension = ".dat") {
    for (std::size_t size : boundarySizes()) {
      SCOPED_TRACE(size);
      std::string name = sizedName(size);
      name.replace(name.size() - 4, 4, extension);
      EXPECT_EQ(harness.readHostFile(letter, name), patternBytes(size, 7));
    }
  }
  ShellHarness harness;
};

TEST_F(CopyZebTest, EveryByteSurvivesThreeFormatsInARow) {
  harness.addZebDrive('A', "8in-sssd");
  harness.addZebDrive('B', "hd-4m");
  harness.addZebDrive('E', "5in-dd");
  writeBoundaryFiles();
  const int files = static_cast<int>(boundarySizes().size());
  EXPECT_NE(harness.command("copy *.dat a:").find(countLine(files)), std::string::npos);
  const std::string listed = harness.command("copy a:*.dat b:");
  EXPECT_NE(listed.find("A:F16384.DAT\r\r\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find(countLine(files)), std::string::npos) << listed;
  EXPECT_NE(harness.command("copy b:*.* e:").find(countLine(files)), std::string::npos);
  EXPECT_NE(harness.command("copy e: d:").find(countLine(files)), std::string::npos);
  expectBoundaryFilesOn('D');
}

TEST_F(CopyZebTest, WithinOneImage) {
  harness.addZebDrive('B', "hd-4m");
  writeBoundaryFiles();
  const int files = static_cast<int>(boundarySizes().size());
  EXPECT_NE(harness.command("copy *.dat b:").find(countLine(files)), std::string::npos);
  EXPECT_NE(harness.command("copy b:*.dat b:*.bak").find(countLine(files)), std::string::npos);
  EXPECT_NE(harness.command("copy b:*.bak d:").find(countLine(files)), std::string::npos);
  expectBoundaryFilesOn('D', ".bak");
  // The sources are untouched by the copies made beside them.
  EXPECT_NE(harness.command("copy b:*.dat d:").find(countLine(files)), std::string::npos);
  expectBoundaryFilesOn('D');
}

TEST_F(CopyZebTest, OneFileFromImageToImageKeepsItsLength) {
  harness.addZebDrive('A', "8in-sssd");
  harness.addZebDrive('E', "5in-dd");
  harness.writeHostFile('C', "one.bin", patternBytes(20000, 3));
  EXPECT_EQ(harness.command("copy one.bin a:"), countLine(1));
  EXPECT_EQ(harness.command("copy a:one.bin e:two.bin"), countLine(1));
  EXPECT_EQ(harness.command("copy e:two.bin d:"), countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "two.bin"), patternBytes(20000, 3));
}

TEST_F(CopyZebTest, FixtureFilesOfTheCurrentUserOnly) {
  harness.addZebImage('A', fixturePath("zeb/8in-sssd.img"), "8in-sssd");
  const std::string output = harness.command("copy a:*.* d:");
  // NOTES, EMPTY, RECORD, ODD, MULTI and LOCKED; not the system file nor user 5's.
  EXPECT_NE(output.find(countLine(6)), std::string::npos) << output;
  EXPECT_EQ(harness.readHostFile('D', "empty.dat"), "");
  EXPECT_EQ(harness.readHostFile('D', "multi.bin").size(), 40000u);
  EXPECT_EQ(harness.readHostFile('D', "odd.bin").size(), 1000u);
  EXPECT_FALSE(fs::exists(harness.hostPath('D', "system.sys")));
  EXPECT_FALSE(fs::exists(harness.hostPath('D', "user5.txt")));
  // A read-only file stays read-only; /s finds the system file.
  EXPECT_EQ(fs::status(harness.hostPath('D', "locked.txt")).permissions() & fs::perms::owner_write,
            fs::perms::none);
  EXPECT_EQ(harness.command("copy /s a:system.sys d:"), countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "system.sys").size(), 20u);
  // The copies have the attributes of the image's entries, and so no archive bit.
  const auto storedAttributes = [&](const char* name) {
    char text[16] = {};
    const ssize_t got =
        getxattr(harness.hostPath('D', name).c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    return got < 0 ? std::string("none") : std::string(text, static_cast<std::size_t>(got));
  };
  EXPECT_EQ(storedAttributes("notes.txt"), "0x0");
  EXPECT_EQ(storedAttributes("system.sys"), "0x4");
}

TEST_F(CopyZebTest, JoinIntoAFileThatIsOneOfItsSources) {
  harness.addZebDrive('B', "hd-4m");
  harness.addZebDrive('E', "hd-4m");
  harness.writeHostFile('C', "all.txt", "ALL;");
  harness.writeHostFile('C', "p.txt", "P;");
  harness.writeHostFile('C', "q.txt", "Q;");
  // Directory order on B: all, p, q. The destination is found first: the others are added to it.
  for (const char* name : {"all.txt", "p.txt", "q.txt"}) harness.command(std::string("copy ") + name + " b:");
  EXPECT_EQ(harness.command("copy b:*.txt b:all.txt"),
            "B:ALL.TXT\r\r\nB:P.TXT\r\r\nB:Q.TXT\r\r\n" + countLine(1));
  EXPECT_EQ(harness.command("copy b:all.txt d:"), countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "all.txt"), "ALL;P;Q;\x1A");
  // On E the destination comes second: it is made afresh and skipped when the search meets it.
  for (const char* name : {"p.txt", "all.txt", "q.txt"}) harness.command(std::string("copy ") + name + " e:");
  EXPECT_EQ(
      harness.command("copy e:*.txt e:all.txt"),
      "E:P.TXT\r\r\nE:ALL.TXT\r\r\nContent of destination lost before copy\r\nE:Q.TXT\r\r\n" + countLine(1));
  EXPECT_EQ(harness.command("copy e:all.txt d:all2.txt"), countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "all2.txt"), "P;Q;\x1A");
}

TEST_F(CopyZebTest, AppendAndTouchOnAnImage) {
  harness.addZebDrive('A', "8in-sssd");
  harness.writeHostFile('C', "x.bin", patternBytes(3000, 5));
  harness.writeHostFile('C', "y.bin", patternBytes(20000, 6));
  harness.writeHostFile('C', "t.txt", "text without end mark");
  for (const char* name : {"x.bin", "y.bin", "t.txt"}) harness.command(std::string("copy ") + name + " a:");
  // A join without a destination goes to the first source's name on the current drive.
  harness.config().currentDrive = 'A';
  EXPECT_EQ(harness.command("copy /b a:x.bin+a:y.bin"), "A:X.BIN\r\r\nA:Y.BIN\r\r\n" + countLine(1));
  EXPECT_EQ(harness.command("copy t.txt+x.bin"), "T.TXT\r\r\nX.BIN\r\r\n" + countLine(1));
  const std::string touched = harness.command("copy y.bin+,,");
  EXPECT_NE(touched.find(countLine(1)), std::string::npos) << touched;
  EXPECT_NE(harness.command("copy *.* d:").find(countLine(3)), std::string::npos);
  EXPECT_EQ(harness.readHostFile('D', "x.bin"), patternBytes(3000, 5) + patternBytes(20000, 6));
  EXPECT_EQ(harness.readHostFile('D', "y.bin"), patternBytes(20000, 6));
  // The touched file carries the time of the touch, not its own (a ZEB stamp holds no seconds).
  EXPECT_TRUE(
      nearlyAt(fs::last_write_time(harness.hostPath('D', "y.bin")), localFileTime(1991, 5, 6, 7, 8, 0)));
  const std::string joined = patternBytes(3000, 5) + patternBytes(20000, 6);
  EXPECT_EQ(harness.readHostFile('D', "t.txt"),
            "text without end mark" + joined.substr(0, joined.find('\x1A')) + "\x1A");
}

TEST_F(CopyZebTest, TextAppendStartsWhereTheEndMarkStood) {
  // Text files made on ZEB machines fill their last record with Ctrl-Z; one file here also has
  // a Ctrl-Z early in its second extent's worth of data, so the cut drops a whole extent.
  harness.addZebDrive('A', "8in-sssd");
  harness.writeHostFile('C', "m.txt", "marked" + std::string(122, '\x1A'));
  const std::string binary = patternBytes(20000, 7);
  const std::string early = "early\x1A" + binary;
  harness.writeHostFile('C', "e.txt", early);
  harness.writeHostFile('C', "y.txt", "more");
  for (const char* name : {"m.txt", "e.txt", "y.txt"})
    harness.command(std::string("copy /b ") + name + " a:");
  harness.config().currentDrive = 'A';
  EXPECT_EQ(harness.command("copy m.txt+y.txt"), "M.TXT\r\r\nY.TXT\r\r\n" + countLine(1));
  EXPECT_EQ(harness.command("copy e.txt+y.txt"), "E.TXT\r\r\nY.TXT\r\r\n" + countLine(1));
  EXPECT_EQ(harness.command("copy /b a:*.txt d:"), "A:M.TXT\r\r\nA:E.TXT\r\r\nA:Y.TXT\r\r\n" + countLine(3));
  EXPECT_EQ(harness.readHostFile('D', "m.txt"), "markedmore\x1A");
  EXPECT_EQ(harness.readHostFile('D', "e.txt"), "earlymore\x1A");
}

TEST_F(CopyZebTest, FullDiskInATextAppendPutsTheEndMarkBack) {
  addCustomZebDrive(harness, 'A', 10);
  harness.writeHostFile('C', "x.txt", "kept\x1A\x1A\x1A");
  std::string big = patternBytes(40000, 4);
  for (char& c : big)
    if (c == '\x1A') c = ' ';
  harness.writeHostFile('C', "big.txt", big);
  EXPECT_EQ(harness.command("copy /b x.txt a:"), countLine(1));
  harness.config().currentDrive = 'A';
  const std::string output = harness.command("copy x.txt+c:big.txt");
  EXPECT_NE(output.find("\r\nDisk fuld\r\n" + countLine(0)), std::string::npos) << output;
  EXPECT_EQ(harness.command("copy /b x.txt c:back.txt"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "back.txt"), "kept\x1A");
  // Everything the append had taken is free again: 24 blocks less the one of x.txt.
  harness.writeHostFile('C', "fits.dat", patternBytes(23 * 1024, 5));
  EXPECT_EQ(harness.command("copy c:fits.dat a:"), countLine(1));
  EXPECT_EQ(harness.command("copy fits.dat c:back.dat"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "back.dat"), patternBytes(23 * 1024, 5));
}

TEST_F(CopyZebTest, FullDiskLeavesNoPartFileAndSparesTheRest) {
  // 8 tracks of 26 records: 26 one-KiB blocks, two of them the directory.
  addCustomZebDrive(harness, 'A', 10);
  harness.writeHostFile('C', "keep.dat", patternBytes(5000, 9));
  harness.writeHostFile('C', "big.dat", patternBytes(40000, 10));
  harness.writeHostFile('C', "fits.dat", patternBytes(15000, 11));
  EXPECT_EQ(harness.command("copy keep.dat a:"), countLine(1));
  EXPECT_EQ(harness.command("copy big.dat a:"), "\r\nDisk fuld\r\n" + countLine(0));
  EXPECT_EQ(harness.command("copy a:big.dat d:"), "Fil ikke fundet\r\n" + countLine(0));
  EXPECT_EQ(harness.command("copy a:keep.dat d:"), countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "keep.dat"), patternBytes(5000, 9));
  // The blocks the cut-short file had taken are free again.
  EXPECT_EQ(harness.command("copy fits.dat a:"), countLine(1));
  EXPECT_EQ(harness.command("copy a:fits.dat d:"), countLine(1));
  EXPECT_EQ(harness.readHostFile('D', "fits.dat"), patternBytes(15000, 11));
}

TEST_F(CopyZebTest, FullDiskInAJoinDeletesTheJoinedFile) {
  addCustomZebDrive(harness, 'A', 10);
  harness.writeHostFile('C', "p.dat", patternBytes(14000, 1));
  harness.writeHostFile('C', "q.dat", patternBytes(14000, 2));
  EXPECT_EQ(harness.command("copy /b p.dat+q.dat a:pq.dat"),
            "P.DAT\r\r\nQ.DAT\r\r\n\r\nDisk fuld\r\n" + countLine(0));
  EXPECT_EQ(harness.command("copy a:pq.dat d:"), "Fil ikke fundet\r\n" + countLine(0));
}

TEST_F(CopyZebTest, FullDiskInAnAppendKeepsTheFirstFile) {
  addCustomZebDrive(harness, 'A', 10);
  harness.writeHostFile('C', "x.dat", patternBytes(3000, 3));
  harness.writeHostFile('C', "big.dat", patternBytes(40000, 4));
  EXPECT_EQ(harness.command("copy x.dat a:"), countLine(1));
  harness.config().currentDrive = 'A';
  const std::string output = harness.command("copy /b x.dat+c:big.dat");
  EXPECT_NE(output.find("\r\nDisk fuld\r\n" + countLine(0)), std::string::npos) << output;
  // The file ends where it ended before: nothing of the cut-short append is left on it.
  EXPECT_EQ(harness.command("copy x.dat c:back.dat"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "back.dat"), patternBytes(3000, 3));
}

TEST_F(CopyZebTest, TextAppendOnAFullDiskUsesTheRoomLeftInTheLastBlock) {
  // 24 data blocks: x.txt takes one, the filler the other 23.
  addCustomZebDrive(harness, 'A', 10);
  harness.writeHostFile('C', "x.txt", std::string(999, 'x') + "\x1A");
  harness.writeHostFile('C', "filler.dat", patternBytes(23 * 1024 - 1, 1));
  harness.writeHostFile('C', "few.txt", "few");
  harness.writeHostFile('C', "many.txt", std::string(2000, 'm'));
  EXPECT_EQ(harness.command("copy /b x.txt a:"), countLine(1));
  EXPECT_EQ(harness.command("copy filler.dat a:"), countLine(1));
  harness.config().currentDrive = 'A';
  EXPECT_EQ(harness.command("copy x.txt+c:few.txt"), "X.TXT\r\r\nC:FEW.TXT\r\r\n" + countLine(1));
  const std::string output = harness.command("copy x.txt+c:many.txt");
  EXPECT_NE(output.find("\r\nDisk fuld\r\n" + countLine(0)), std::string::npos) << output;
  EXPECT_EQ(harness.command("copy /b x.txt c:back.txt"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "back.txt"), std::string(999, 'x') + "few\x1A");
}

TEST_F(CopyZebTest, ATextAppendThatCannotBeCompletedKeepsTheEndMark) {
  // The added bytes fit the file's block and one more, which a full disk does not have: the
  // writes succeed and only the close finds no room.
  addCustomZebDrive(harness, 'A', 10);
  harness.writeHostFile('C', "pad.txt", std::string(100, 't') + std::string(28, '\x1A'));
  harness.writeHostFile('C', "filler.dat", patternBytes(23 * 1024 - 1, 1));
  harness.writeHostFile('C', "more.txt", std::string(1024, 'm'));
  EXPECT_EQ(harness.command("copy /b pad.txt a:"), countLine(1));
  EXPECT_EQ(harness.command("copy filler.dat a:"), countLine(1));
  harness.config().currentDrive = 'A';
  EXPECT_EQ(harness.command("copy pad.txt+c:more.txt"),
            "PAD.TXT\r\r\nC:MORE.TXT\r\r\n\r\nDisk fuld\r\n" + countLine(0));
  EXPECT_EQ(harness.command("copy /b pad.txt c:back.txt"), countLine(1));
  EXPECT_EQ(harness.readHostFile('C', "back.txt"), std::string(100, 't') + "\x1A");
}

TEST_F(CopyZebTest, FullDirectoryStopsAtTheFileThatFindsNoEntry) {
  // 32 entries, eight of them time-stamp entries: 24 files fit.
  addCustomZebDrive(harness, 'A', 77, 32);
  for (int i = 0; i < 25; ++i)
    harness.writeHostFile('C', "n" + std::to_string(i) + ".txt", std::to_string(i));
  const std::string output = harness.command("copy n*.txt a:");
  EXPECT_NE(output.find("Kan ikke udf|res\r\n" + countLine(24)), std::string::npos) << output;
  EXPECT_NE(harness.command("copy a:*.* d:").find(countLine(24)), std::string::npos);
}

TEST_F(CopyZebTest, ACopyAbandonedOnTheWayLeavesNoPartFile) {
  // Writing a data block fails and the dialogue is answered with Abort. KEEP.BIN takes
  // block 2, so block 3 is the new file's first (track 2, sector 24); block 21 comes after its
  // first entry has filled and gone to the disk (track 8, sector 12).
  const struct {
    const char* what;
    uint16_t track;
    uint16_t sector;
  } cases[] = {{"at the first block", 2, 24}, {"after a full entry", 8, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellHarness shell;
    shell.addDosDrive('D');
    shell.addZebDrive('A', "8in-sssd");
    shell.writeHostFile('C', "keep.bin", patternBytes(1000, 2));
    shell.writeHostFile('C', "new.bin", patternBytes(20000, 3));
    EXPECT_EQ(shell.command("copy keep.bin a:"), countLine(1));
    shell.config().zebDrives.back().options.faults.push_back({c.track, c.sector, 0x10, true, -1, false});
    const RunResult result = shell.run("/C copy new.bin a:!copy a:new.bin d:", "a");
    EXPECT_NE(result.output.find("Data error writing drive A"), std::string::npos) << result.output;
    // The next command, after the head of its turn, finds no such file.
    EXPECT_NE(result.output.find("Fil ikke fundet\r\n" + countLine(0)), std::string::npos) << result.output;
    shell.config().zebDrives.back().options.faults.clear();
    EXPECT_EQ(shell.command("copy a:new.bin d:"), "Fil ikke fundet\r\n" + countLine(0));
    EXPECT_EQ(shell.command("copy a:keep.bin d:"), countLine(1));
    EXPECT_EQ(shell.readHostFile('D', "keep.bin"), patternBytes(1000, 2));
  }
}

}  // namespace
}  // namespace zebsh::testing
