// Directories, deletion, renaming, free space and canonical names on DOS drives.
#include <sys/xattr.h>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

TEST_F(PlatformTest, MakeChangeAndReportDirectories) {
  // Names made through DOS calls are stored in lower case on the host, so "Work" appears as
  // "work".
  EXPECT_EQ(p().makeDirectory("Work"), 0);
  EXPECT_TRUE(fs::is_directory(c_ / "work"));
  EXPECT_EQ(p().makeDirectory("work"), fail(errorAccessDenied));
  EXPECT_EQ(p().makeDirectory("none\\x"), fail(errorPathNotFound));
  EXPECT_EQ(p().makeDirectory("work\\deep"), 0);
  EXPECT_EQ(p().changeDirectory("c:/work/deep"), 0);
  char current[64];
  // Here drives count from 1, with 0 for the current one: 3 is C, and 17 is Q, which is not there.
  EXPECT_EQ(p().currentDirectory(3, current), 0);
  EXPECT_STREQ(current, "WORK\\DEEP") << "no drive, no leading separator";
  EXPECT_EQ(p().changeDirectory(".."), 0);
  EXPECT_EQ(p().currentDirectory(0, current), 0);
  EXPECT_STREQ(current, "WORK");
  EXPECT_EQ(p().changeDirectory("missing"), fail(errorPathNotFound));
  EXPECT_EQ(p().changeDirectory("q:\\"), fail(errorInvalidDrive));
  EXPECT_EQ(p().currentDirectory(17, current), fail(errorInvalidDrive));
  dosWrite("\\file.txt", "x");
  // A plain file is no directory to change to and gives the same error as a missing path.
  EXPECT_EQ(p().changeDirectory("\\file.txt"), fail(errorPathNotFound));
}

// Of two directories whose names differ only in case, the second goes by its alias everywhere,
// the text of the current directory and the canonical name too.
TEST_F(PlatformTest, ADirectoryThatLostItsNameToACaseTwinShowsItsAlias) {
  fs::create_directories(c_ / "SUB" / "inner");
  fs::create_directories(c_ / "Sub" / "Inner");
  const std::string alias = shortAlias("Sub");
  // If the alias were "SUB" itself, the checks below could not tell the two directories apart.
  ASSERT_NE(alias, "SUB");
  char current[64];
  ASSERT_EQ(p().changeDirectory(("\\" + alias + "\\inner").c_str()), 0);
  EXPECT_EQ(p().currentDirectory(0, current), 0);
  EXPECT_EQ(std::string(current), alias + "\\INNER");
  char name[128];
  EXPECT_EQ(p().trueName("x.txt", name), 0);
  EXPECT_EQ(std::string(name), "C:\\" + alias + "\\INNER\\X.TXT");
  // The plain name still leads to the directory that kept it, so the twin can be reached only by
  // its alias.
  ASSERT_EQ(p().changeDirectory("\\sub\\inner"), 0);
  EXPECT_EQ(p().currentDirectory(0, current), 0);
  EXPECT_STREQ(current, "SUB\\INNER");
}

TEST_F(PlatformTest, CurrentDirectoryTextFitsItsBuffer) {
  std::string path;
  int made = 0;
  // Each turn goes one level deeper until a directory is refused. Seven levels make 7 * 8 letters
  // and 6 separators, 62 characters; an eighth would make 71, too long for the 64-byte buffer.
  while (true) {
    path += (path.empty() ? "" : "\\") + std::string("abcdefgh");
    if (p().makeDirectory(path.c_str()) != 0) break;
    ++made;
  }
  EXPECT_EQ(made, 7) << "seven levels of nine characters fill 63";
}

TEST_F(PlatformTest, RemoveDirectoryRefusals) {
  ASSERT_EQ(p().makeDirectory("full"), 0);
  dosWrite("full\\x.txt", "x");
  // Written straight to the host, since a name with a blank inside cannot be made through DOS
  // calls.
  write(c_ / "full" / "invisible name", "x");
  ASSERT_EQ(p().makeDirectory("busy"), 0);
  ASSERT_EQ(p().changeDirectory("busy"), 0);
  EXPECT_EQ(p().removeDirectory("\\full"), fail(errorAccessDenied)) << "not empty";
  EXPECT_EQ(p().deleteFile("\\full\\x.txt"), 0);
  EXPECT_EQ(p().removeDirectory("\\full"), fail(errorAccessDenied))
      << "a host entry DOS cannot see still counts";
  // A current directory has an error of its own, and after the change to the root the same
  // directory can be removed.
  EXPECT_EQ(p().removeDirectory("\\busy"), fail(errorCurrentDirectory));
  EXPECT_EQ(p().removeDirectory("\\"), fail(errorAccessDenied));
  EXPECT_EQ(p().removeDirectory("\\none"), fail(errorPathNotFound));
  EXPECT_EQ(p().changeDirectory("\\"), 0);
  EXPECT_EQ(p().removeDirectory("busy"), 0);
  EXPECT_FALSE(fs::exists(c_ / "busy"));
}

TEST_F(PlatformTest, DeleteAndRename) {
  addDrive('D');
  p();
  dosWrite("a.txt", "a");
  // The attribute 0x01 makes the file read-only from the start, so it can serve below both as a
  // file that resists deletion and as a name already taken.
  ASSERT_GE(p().createFile("ro.txt", 0x01), 0);
  ASSERT_EQ(p().makeDirectory("dir"), 0);
  EXPECT_EQ(p().deleteFile("ro.txt"), fail(errorAccessDenied));
  EXPECT_EQ(p().deleteFile("dir"), fail(errorAccessDenied));
  EXPECT_EQ(p().deleteFile("none.txt"), fail(errorFileNotFound));
  // A rename moves a directory entry and copies no data, so the two names must be on one drive.
  // Moving between directories of that drive works.
  EXPECT_EQ(p().renameFile("a.txt", "d:b.txt"), fail(errorNotSameDevice));
  EXPECT_EQ(p().renameFile("a.txt", "ro.txt"), fail(errorAccessDenied));
  EXPECT_EQ(p().renameFile("none.txt", "b.txt"), fail(errorFileNotFound));
  EXPECT_EQ(p().renameFile("a.txt", "dir\\B.TXT"), 0);
  EXPECT_TRUE(fs::exists(c_ / "dir" / "b.txt"));
  EXPECT_EQ(p().renameFile("dir", "folder"), 0);
  EXPECT_TRUE(fs::exists(c_ / "folder" / "b.txt"));
  // The host file has an upper-case name, and the new name matches the same file when case is
  // ignored. Were that taken for an existing target, the rename would be refused like the one onto
  // ro.txt.
  write(c_ / "UPPER.TXT", "u");
  EXPECT_EQ(p().renameFile("upper.txt", "Upper.txt"), 0) << "a change of case is no clash";
  EXPECT_TRUE(fs::exists(c_ / "upper.txt"));
}

TEST_F(PlatformTest, ReadOnlyDrivesRefuseChanges) {
  write(c_ / "x.txt", "x");
  // The drive settings are changed before start(), and x.txt is written on the host because the
  // drive will take no writes.
  config.dosDrives.front().readOnly = true;
  start();
  EXPECT_EQ(dosRead("x.txt"), "x");
  EXPECT_EQ(p().createFile("y.txt", 0), fail(errorAccessDenied));
  EXPECT_EQ(p().openFile("x.txt", 2), fail(errorAccessDenied));
  EXPECT_EQ(p().deleteFile("x.txt"), fail(errorAccessDenied));
  EXPECT_EQ(p().makeDirectory("d"), fail(errorAccessDenied));
  EXPECT_EQ(p().renameFile("x.txt", "z.txt"), fail(errorAccessDenied));
  EXPECT_EQ(p().fileAttributes("x.txt", 1, 0x01), fail(errorAccessDenied));
}

TEST_F(PlatformTest, AttributesSetAndKept) {
  dosWrite("f.txt", "x");
  // 0x03 is read-only plus hidden. The read-only part is then felt when the file is opened for
  // writing (mode 1), and setting 0x20 clears both again.
  EXPECT_EQ(p().fileAttributes("f.txt", 1, 0x03), 0);
  EXPECT_EQ(p().fileAttributes("f.txt", 0, 0), 0x03);
  EXPECT_EQ(p().openFile("f.txt", 1), fail(errorAccessDenied));
  EXPECT_EQ(p().fileAttributes("f.txt", 1, 0x20), 0);
  EXPECT_EQ(p().fileAttributes("f.txt", 0, 0), 0x20);
  // The directory bit (0x10) and the volume label bit (0x08) say what an entry is, so they cannot
  // be set on a file.
  EXPECT_EQ(p().fileAttributes("f.txt", 1, 0x10), fail(errorAccessDenied));
  EXPECT_EQ(p().fileAttributes("f.txt", 1, 0x08), fail(errorAccessDenied));
  EXPECT_EQ(p().fileAttributes("none", 0, 0), fail(errorFileNotFound));
  // A device name answers with the device bit, 0x40, and needs no file on the drive.
  EXPECT_EQ(p().fileAttributes("con", 0, 0), 0x40);
}

TEST_F(PlatformTest, DotAndDotDotNameTheirDirectoryForAttributes) {
  fs::create_directories(c_ / "sub" / "deep");
  ASSERT_EQ(p().changeDirectory("sub"), 0);
  // The current directory is sub, so "deep\..\.." climbs to the root. Each spelling ends in a dot
  // name and reports a plain directory, 0x10, the root included.
  for (const char* path : {".", "..", "c:.", "deep\\..\\..", "deep\\.", "\\..", "\\.", "deep\\..\\."}) {
    EXPECT_EQ(p().fileAttributes(path, 0, 0), 0x10) << path;
  }
  EXPECT_EQ(p().fileAttributes("deep\\.", 1, 0x02), 0) << "as deep itself";
  // 0x12 is the directory bit 0x10 with the hidden bit 0x02 that was set through "deep\.".
  EXPECT_EQ(p().fileAttributes("deep", 0, 0), 0x12);
  EXPECT_EQ(p().fileAttributes("\\..", 1, 0x02), fail(errorAccessDenied)) << "the root has no entry";
  EXPECT_EQ(p().fileAttributes("none\\.", 0, 0), fail(errorPathNotFound));
  // Without a dot name at the end there is no last name to look up, so the bare root and a path
  // ending in a separator are refused.
  EXPECT_EQ(p().fileAttributes("\\", 0, 0), fail(errorPathNotFound));
  EXPECT_EQ(p().fileAttributes("deep\\", 0, 0), fail(errorPathNotFound));
}

// A name may end in blanks, as typed after a command; only those at the very end are dropped.
TEST_F(PlatformTest, BlanksAtTheEndOfAPathAreDropped) {
  EXPECT_EQ(p().makeDirectory("new  "), 0);
  EXPECT_TRUE(fs::is_directory(c_ / "new"));
  EXPECT_EQ(p().changeDirectory("new "), 0);
  dosWrite("f.txt  ", "x");
  EXPECT_EQ(read(c_ / "new" / "f.txt"), "x");
  EXPECT_EQ(dosRead("f.txt   "), "x");
  // A password after a semicolon is cut off, and then the blank before it counts as one at the
  // end.
  EXPECT_EQ(dosRead("F.TXT ;pw"), "x");
  EXPECT_EQ(p().fileAttributes("f.txt ", 0, 0), 0x20);
  EXPECT_EQ(p().findFirst("*.txt  ", 0), 0);
  EXPECT_EQ(p().renameFile("f.txt ", "g.txt  "), 0);
  EXPECT_TRUE(fs::exists(c_ / "new" / "g.txt"));
  char name[128];
  EXPECT_EQ(p().trueName("g.txt  ", name), 0);
  EXPECT_STREQ(name, "C:\\NEW\\G.TXT");
  EXPECT_EQ(p().deleteFile("g.txt "), 0);
  // The blanks must go before the name is compared with the devices; otherwise this would be taken
  // for a file name and not for NUL.
  const int16_t nul = p().openFile("nul  ", 2);
  ASSERT_GE(nul, 0);
  EXPECT_EQ(p().writeFile(static_cast<uint16_t>(nul), "gone", 4), 4);
  EXPECT_FALSE(fs::exists(c_ / "new" / "nul  "));
  EXPECT_EQ(p().closeFile(static_cast<uint16_t>(nul)), 0);
  EXPECT_EQ(p().changeDirectory(".. "), 0);
  EXPECT_EQ(p().removeDirectory("new "), 0);
  EXPECT_FALSE(fs::exists(c_ / "new"));
  // Blanks inside a name are still no DOS name.
  EXPECT_EQ(p().makeDirectory("a b"), fail(errorFileNotFound));
  EXPECT_EQ(p().makeDirectory(" x"), fail(errorFileNotFound));
  // The blank stands before a separator, not at the end of the path, so it stays part of the name.
  EXPECT_EQ(p().changeDirectory("sub \\x"), fail(errorPathNotFound));
}

TEST_F(PlatformTest, HiddenAndSystemOutliveTheSessionInTheExtendedAttribute) {
  // The value as Samba writes it: lower-case hex without leading zeros, one digit or two.
  const struct {
    const char* name;
    uint16_t attributes;
    const char* text;
  } cases[] = {
      {"none.txt", 0x00, "0x0"}, {"hs.txt", 0x06, "0x6"}, {"a.txt", 0x20, "0x20"}, {"ahs.txt", 0x26, "0x26"}};
  for (const auto& c : cases) {
    dosWrite(c.name, "x");
    EXPECT_EQ(p().fileAttributes(c.name, 1, c.attributes), 0);
    char text[16] = {};
    // getxattr adds no terminator. One byte is held back so that the zeroed buffer still ends the
    // text for the comparison.
    const ssize_t stored = getxattr((c_ / c.name).c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    if (stored < 0) GTEST_SKIP() << "this file system keeps no extended attributes";
    EXPECT_STREQ(text, c.text);
  }
  // The platform is started anew over the same directory, so the attributes read next must come
  // from what was stored on the host.
  start();
  for (const auto& c : cases) EXPECT_EQ(p().fileAttributes(c.name, 0, 0), c.attributes) << c.name;
}

TEST_F(PlatformTest, FreeSpaceInSixteenBitFigures) {
  const host::DiskFreeInfo info = p().diskFree(3);
  // 0xFFFF sectors per cluster marks a drive that does not exist, as the last line of this test
  // checks with drive 5.
  ASSERT_NE(info.sectorsPerCluster, 0xFFFF);
  EXPECT_EQ(info.bytesPerSector, 512);
  EXPECT_LE(info.freeClusters, info.totalClusters);
  EXPECT_GT(info.totalClusters, 0);
  EXPECT_LE(static_cast<uint64_t>(info.totalClusters) * info.sectorsPerCluster * info.bytesPerSector,
            0x7FFFFFFFu);
  // A file system too big for the figures shows the largest ones: clamped, never wrapped.
  const uint64_t clusterBytes = static_cast<uint64_t>(info.sectorsPerCluster) * info.bytesPerSector;
  // The host's cluster count is cut to sixteen bits: 100,000 clusters would show as 65,535, while
  // wrapping would give 34,464.
  EXPECT_EQ(info.totalClusters, std::min<uint64_t>(fs::space(c_).capacity / clusterBytes, 0xFFFF));
  // Free bytes keep to nine digits, so that a ten-wide field printed after text keeps a blank.
  const uint64_t freeBytes = clusterBytes * info.freeClusters;
  EXPECT_LE(freeBytes, 999'999'999u);
  if (fs::space(c_).available > 1'000'000'000) {
    // With more than that available, the limit must come from the nine digits alone, so one more
    // cluster has to pass it. This keeps the figure from being cut further than needed.
    EXPECT_GT(freeBytes + clusterBytes, 999'999'999u);
  }
  EXPECT_EQ(p().diskFree(0).totalClusters, info.totalClusters);
  EXPECT_EQ(p().diskFree(5).sectorsPerCluster, 0xFFFF);
}

TEST_F(PlatformTest, TrueNameResolvesEverySpellingOfAFile) {
  fs::create_directory(c_ / "Sub");
  write(c_ / "Sub" / "File.Txt", "x");
  p();
  ASSERT_EQ(p().changeDirectory("sub"), 0);
  char name[128];
  // Relative, drive-relative and absolute spellings, both separators, dot names and a password
  // must all end in one text.
  for (const char* spelling :
       {"file.txt", "C:FILE.TXT", "\\sub\\.\\file.txt", "..\\SUB\\File.txt;pw", "c:/sub/file.txt"}) {
    ASSERT_EQ(p().trueName(spelling, name), 0) << spelling;
    EXPECT_STREQ(name, "C:\\SUB\\FILE.TXT") << spelling;
  }
  EXPECT_EQ(p().trueName("new.txt", name), 0) << "the file need not exist";
  // Only the directory has to exist; the last name is put in upper case as given.
  EXPECT_STREQ(name, "C:\\SUB\\NEW.TXT");
  EXPECT_EQ(p().trueName("none\\new.txt", name), fail(errorPathNotFound));
  EXPECT_EQ(p().trueName("q:x", name), fail(errorInvalidDrive));
}

// Names that reach one host file through another drive, a link or a nested drive root give one
// text, so that a copy of a file onto itself is seen whatever the spelling.
TEST_F(PlatformTest, TrueNameIsTheSameForEveryWayToOneHostFile) {
  fs::create_directories(c_ / "sub" / "deep");
  write(c_ / "a.bin", "a");
  write(c_ / "sub" / "deep" / "b.bin", "b");
  fs::create_symlink("a.bin", c_ / "link.bin");
  fs::create_directory_symlink("sub", c_ / "dirlink");
  config.dosDrives.push_back({'D', c_.string(), "", false});            // C's directory again
  config.dosDrives.push_back({'E', (c_ / "sub").string(), "", false});  // inside C
  struct Case {
    const char* path;
    const char* name;
  };
  // Where C and another drive both reach a file, the name on C is expected. Links give way to
  // their targets, a pattern is kept as the last name, and a device is named without drive or
  // directory.
  const Case cases[] = {
      {"c:a.bin", "C:\\A.BIN"},
      {"d:a.bin", "C:\\A.BIN"},
      {"c:link.bin", "C:\\A.BIN"},
      {"d:\\link.bin", "C:\\A.BIN"},
      {"e:deep\\b.bin", "C:\\SUB\\DEEP\\B.BIN"},
      {"c:dirlink\\deep\\B.BIN", "C:\\SUB\\DEEP\\B.BIN"},
      {"e:deep\\new.txt", "C:\\SUB\\DEEP\\NEW.TXT"},  // not there yet: into the real directory
      {"c:dirlink\\new.txt", "C:\\SUB\\NEW.TXT"},
      {"e:\\", "C:\\SUB"},
      {"d:\\", "C:\\"},
      {"e:*.bin", "C:\\SUB\\*.BIN"},
      {"e:nul", "NUL"},
  };
  start();
  for (const Case& c : cases) {
    // Cleared for each case, so the text of the case before cannot pass for a fresh answer.
    char name[128] = {};
    ASSERT_EQ(p().trueName(c.path, name), 0) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
  char name[128];
  // A directory missing behind a link is still an error: only the last name may be absent.
  EXPECT_EQ(p().trueName("c:dirlink\\none\\x", name), fail(errorPathNotFound));
}

}  // namespace
}  // namespace zebsh::platform::testing
