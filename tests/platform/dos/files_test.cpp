// Handles, the system file table and the file services on a DOS drive.
#include <sys/stat.h>

#include <cstring>

#include "platform/dos/dos_errors.h"
#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

TEST_F(PlatformTest, CreateWriteReadSeekAndTruncate) {
  dosWrite("C:\\Data.Txt;secret", "hello world");
  EXPECT_TRUE(fs::exists(c_ / "data.txt")) << "new names are lower case on the host; the password is dropped";
  EXPECT_EQ(read(c_ / "data.txt"), "hello world");

  const int16_t h = p().openFile("data.txt", 2);
  ASSERT_GE(h, 5) << "handles 0 to 4 are taken from the start";
  // Origin 2 counts from the end: 11 bytes less 5 is 6, where "world" begins.
  EXPECT_EQ(p().seekFile(h, 2, -5), 6);
  char buffer[8] = {};
  // Eight bytes are asked for and five are left. The buffer was zeroed, so the text is still
  // terminated for the string comparison.
  EXPECT_EQ(p().readFile(h, buffer, 8), 5);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(p().seekFile(h, 0, 5), 5);
  EXPECT_EQ(p().writeFile(h, "", 0), 0) << "a write of nothing truncates";
  // The cut at 5 leaves the position where it was, so two back from it is 3.
  EXPECT_EQ(p().seekFile(h, 1, -2), 3);
  // As a signed offset this is -16, but from the start it counts as unsigned. The result must be
  // wider than 32 bits, or so high a position would look like an error. Seeking there does not
  // make the file grow: it still holds just "hello" after the close.
  EXPECT_EQ(p().seekFile(h, 0, static_cast<int32_t>(0xFFFFFFF0u)), 0xFFFFFFF0) << "full 32-bit position";
  EXPECT_EQ(p().closeFile(h), 0);
  EXPECT_EQ(read(c_ / "data.txt"), "hello");
  EXPECT_EQ(p().closeFile(h), fail(errorInvalidHandle));
}

// The archive bit marks every file written; a create gives a file the hidden and system bits it
// asks for and nothing else, whether the name was there before or not.
TEST_F(PlatformTest, TheArchiveBitMarksEveryFileWritten) {
  auto create = [&](const char* name, uint16_t attributes) {
    const int16_t h = p().createFile(name, attributes);
    // A failed ASSERT inside a lambda leaves the lambda, not the test; the attribute checks after
    // each call then report the missing file.
    ASSERT_GE(h, 0) << name;
    EXPECT_EQ(p().writeFile(h, "abc", 3), 3);
    EXPECT_EQ(p().closeFile(h), 0);
  };
  auto attributesOf = [&](const char* name) { return p().fileAttributes(name, 0, 0); };
  create("new.txt", 0);
  EXPECT_EQ(attributesOf("new.txt"), 0x20);
  EXPECT_EQ(read(c_ / "new.txt"), "abc");
  create("hid.txt", 0x06);
  // Hidden and system are 0x06, and the archive bit 0x20 joins them to make 0x26.
  EXPECT_EQ(attributesOf("hid.txt"), 0x26);
  create("hid.txt", 0);
  EXPECT_EQ(attributesOf("hid.txt"), 0x20) << "made again, the file keeps none of its old bits";

  // The second argument 1 sets the attributes, 0 reads them. The archive bit has to be cleared
  // first, or the checks below could not tell who set it.
  ASSERT_EQ(p().fileAttributes("new.txt", 1, 0), 0);
  int16_t h = p().openFile("new.txt", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(p().closeFile(h), 0);
  EXPECT_EQ(attributesOf("new.txt"), 0) << "only reading it changes nothing";
  h = p().openFile("new.txt", 1);
  ASSERT_GE(h, 0);
  // Opening for writing does not cut the file: the position is 0, so "x" replaces the "a" and "bc"
  // stays.
  EXPECT_EQ(p().writeFile(h, "x", 1), 1);
  EXPECT_EQ(p().closeFile(h), 0);
  EXPECT_EQ(attributesOf("new.txt"), 0x20);
  EXPECT_EQ(read(c_ / "new.txt"), "xbc");

  // Cleared while the file just made is open and still being written: its close marks it again.
  h = p().createFile("open.txt", 0);
  ASSERT_GE(h, 0);
  ASSERT_EQ(p().fileAttributes("open.txt", 1, 0), 0);
  EXPECT_EQ(p().writeFile(h, "x", 1), 1);
  EXPECT_EQ(p().closeFile(h), 0);
  EXPECT_EQ(attributesOf("open.txt"), 0x20);
}

// A close that gives the attributes leaves the file as a close and a 43h after it would: the
// bits given, the archive bit cleared for good, the read-only bit as the write permission, and
// bits no file can take refused without touching the file.
TEST_F(PlatformTest, AClosingHandleGivesItsFileTheAttributes) {
  // The lambda returns a value, so it cannot use ASSERT, which needs a void function; callers
  // check the handle themselves.
  auto made = [&](const char* name) {
    const int16_t h = p().createFile(name, 0);
    EXPECT_EQ(p().writeFile(h, "abc", 3), 3);
    return h;
  };
  auto attributesOf = [&](const char* name) { return p().fileAttributes(name, 0, 0); };
  // The directory bit 0x10 and the label bit 0x08 are the refused ones. The close still returns 0,
  // and the file keeps the 0x20 its writing earned.
  const struct {
    const char* name;
    uint16_t given;
    int16_t after;
  } cases[] = {
      {"plain.txt", 0x00, 0x00}, {"ro.txt", 0x01, 0x01},  {"hidden.txt", 0x06, 0x06},
      {"arch.txt", 0x20, 0x20},  {"dir.txt", 0x10, 0x20}, {"label.txt", 0x08, 0x20},
  };
  for (const auto& c : cases) {
    const int16_t h = made(c.name);
    ASSERT_GE(h, 0) << c.name;
    EXPECT_EQ(p().closeFileWithAttributes(h, c.given), 0) << c.name;
    EXPECT_EQ(attributesOf(c.name), c.after) << c.name;
    EXPECT_EQ(read(c_ / c.name), "abc") << c.name;
    // The handle is gone after each case, also where the bits were refused.
    EXPECT_EQ(p().closeFileWithAttributes(h, 0), fail(errorInvalidHandle)) << c.name;
  }
  // The loop leaves ro.txt read-only, and the steps below start from that state.
  EXPECT_EQ(fs::status(c_ / "ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);

  // A read-only file given plain attributes may be written again; a file opened and added to
  // loses the archive bit its writes would have set.
  int16_t h = p().openFile("ro.txt", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(p().closeFileWithAttributes(h, 0), 0);
  EXPECT_EQ(attributesOf("ro.txt"), 0);
  h = p().openFile("ro.txt", 2);
  ASSERT_GE(h, 0) << "writable again";
  EXPECT_EQ(p().seekFile(h, 2, 0), 3);
  EXPECT_EQ(p().writeFile(h, "d", 1), 1);
  EXPECT_EQ(p().closeFileWithAttributes(h, 0x02), 0);
  EXPECT_EQ(attributesOf("ro.txt"), 0x02);
  EXPECT_EQ(read(c_ / "ro.txt"), "abcd");

  // With another handle on the file the attributes hold from now on; a write through the other
  // handle marks the file archived again at its close.
  h = made("dup.txt");
  ASSERT_GE(h, 0);
  // 19 is the last of the twenty handles. It shares one system file with h, so closing h leaves
  // that file open, with the position still at 3.
  ASSERT_EQ(p().forceDuplicate(h, 19), 0);
  EXPECT_EQ(p().closeFileWithAttributes(h, 0x04), 0);
  EXPECT_EQ(attributesOf("dup.txt"), 0x04);
  EXPECT_EQ(p().writeFile(19, "e", 1), 1);
  EXPECT_EQ(p().closeFile(19), 0);
  // The write adds 0x20 to the 0x04 given before, and does not take the given bit away.
  EXPECT_EQ(attributesOf("dup.txt"), 0x24);
  EXPECT_EQ(read(c_ / "dup.txt"), "abce");
}

TEST_F(PlatformTest, OpenErrors) {
  write(c_ / "ro.txt", "x");
  fs::permissions(c_ / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directory(c_ / "sub");
  EXPECT_EQ(p().openFile("missing.txt", 0), fail(errorFileNotFound));
  EXPECT_EQ(p().openFile("nodir\\x.txt", 0), fail(errorPathNotFound));
  EXPECT_EQ(p().openFile("ro.txt", 1), fail(errorAccessDenied)) << "read-only is the write permission";
  EXPECT_GE(p().openFile("ro.txt", 0), 0);
  EXPECT_EQ(p().openFile("sub", 0), fail(errorAccessDenied));
  // Access has just the values 0 to 2, and the sharing mode in the next hex digit goes up to 4, so
  // 3 and 0x50 are refused as modes though the file is there.
  EXPECT_EQ(p().openFile("ro.txt", 3), fail(errorInvalidAccess));
  EXPECT_EQ(p().openFile("ro.txt", 0x50), fail(errorInvalidAccess));
  EXPECT_EQ(p().openFile("q:x.txt", 0), fail(errorInvalidDrive));
  // A wildcard is not expanded by an open, even though files may match it.
  EXPECT_EQ(p().openFile("*.txt", 0), fail(errorFileNotFound));
  // The handle opened for reading above is still open, so this also fixes the order of checks: the
  // read-only file is reported before the sharing conflict.
  EXPECT_EQ(p().createFile("ro.txt", 0), fail(errorAccessDenied));
  EXPECT_EQ(p().createFile("sub", 0), fail(errorAccessDenied));
  EXPECT_EQ(p().createFile("new.txt", 0x08), fail(errorAccessDenied));
}

TEST_F(PlatformTest, HostPipesAreNoFilesAndNeverBlock) {
  // A plain host open of a pipe with no one at its other end waits, so a missing check would hang
  // this test instead of failing it.
  ASSERT_EQ(mkfifo((c_ / "pipe.txt").c_str(), 0644), 0);
  EXPECT_EQ(p().openFile("pipe.txt", 0), fail(errorAccessDenied));
  EXPECT_EQ(p().openFile("pipe.txt", 1), fail(errorAccessDenied));
  EXPECT_EQ(p().createFile("pipe.txt", 0), fail(errorAccessDenied));
}

TEST_F(PlatformTest, SharingIsEnforcedAmongOpenFiles) {
  dosWrite("f.txt", "abc");
  // 0x20 reads and denies writing to others. The opens that follow conflict with it in different
  // ways: 0x01 wants to write, and 0x12 wants to write and to keep everyone else out.
  const int16_t denyWrite = p().openFile("f.txt", 0x20);
  ASSERT_GE(denyWrite, 0);
  EXPECT_EQ(p().openFile("f.txt", 0x01), fail(errorSharingViolation));
  EXPECT_EQ(p().createFile("f.txt", 0), fail(errorSharingViolation)) << "COPY onto its open source";
  EXPECT_GE(p().openFile("f.txt", 0x40), 0) << "a reader that denies nothing";
  EXPECT_EQ(p().openFile("f.txt", 0x12), fail(errorSharingViolation));
  // Deleting needs the file free of open handles, whatever they allow.
  EXPECT_EQ(p().deleteFile("f.txt"), fail(errorSharingViolation));
  EXPECT_EQ(p().closeFile(denyWrite), 0);
  // The reader opened with 0x40 is still there; it denies nothing, so once denyWrite is gone a
  // writer may come in.
  EXPECT_GE(p().openFile("f.txt", 0x01), 0);
}

TEST_F(PlatformTest, AFileOpenInCompatibilityModeIsNotCutShortByACreate) {
  dosWrite("f.txt", "abc");
  const int16_t reader = p().openFile("f.txt", 0x00);
  ASSERT_GE(reader, 0);
  // The other spelling must lead to the same open file, or the create would empty it under its
  // reader.
  EXPECT_EQ(p().createFile("F.TXT", 0), fail(errorSharingViolation));
  EXPECT_EQ(dosRead("f.txt"), "abc");
  EXPECT_EQ(p().closeFile(reader), 0);
  const int16_t created = p().createFile("f.txt", 0);
  EXPECT_GE(created, 0);
  EXPECT_EQ(p().closeFile(created), 0);
}

TEST_F(PlatformTest, AReaderOfAFileBeingWrittenStopsAtItsEndWhenOpened) {
  dosWrite("f.txt", "abc");
  const int16_t writer = p().openFile("f.txt", 0x01);
  ASSERT_GE(writer, 0);
  const int16_t reader = p().openFile("F.TXT", 0x00);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(p().seekFile(writer, 2, 0), 3);
  EXPECT_EQ(p().writeFile(writer, "defg", 4), 4);
  char buffer[16] = {};
  // The end was fixed at 3 when the reader opened, so the four bytes added since are not seen.
  // Without that limit, a command that reads a file and appends to it would chase its own output
  // without end.
  EXPECT_EQ(p().readFile(reader, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(p().readFile(reader, buffer, sizeof buffer), 0);
  EXPECT_EQ(p().closeFile(reader), 0);
  EXPECT_EQ(p().closeFile(writer), 0);
  // Opened when no one writes it, a reader sees the whole file.
  EXPECT_EQ(dosRead("f.txt"), "abcdefg");
}

TEST_F(PlatformTest, HandleTableHoldsTwentyEntries) {
  dosWrite("f.txt", "abc");
  int opened = 0;
  // 0x40 denies nothing, so the loop ends for want of a handle and not on a sharing conflict.
  int16_t h;
  while ((h = p().openFile("f.txt", 0x40)) >= 0) ++opened;
  EXPECT_EQ(h, fail(errorTooManyOpenFiles));
  // Twenty entries less the five standard handles leave fifteen.
  EXPECT_EQ(opened, 15);
  // A create refused for want of a handle leaves the host as it was.
  EXPECT_EQ(p().createFile("f.txt", 0), fail(errorTooManyOpenFiles));
  EXPECT_EQ(read(c_ / "f.txt"), "abc");
  char directory[32] = "C:\\";
  EXPECT_EQ(p().createUniqueFile(directory, 0), fail(errorTooManyOpenFiles));
  EXPECT_EQ(p().createFile("new.txt", 0), fail(errorTooManyOpenFiles));
  // Just f.txt is in the directory: neither refused create left a new host file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(c_), fs::directory_iterator()), 1);
}

TEST_F(PlatformTest, DuplicatesShareThePositionAndTheTableCanBeSwapped) {
  dosWrite("f.txt", "abcdef");
  const int16_t h = p().openFile("f.txt", 0);
  ASSERT_GE(h, 0);
  // Handle 0 was open on the console; the duplicate takes its place, without a close by the caller
  // first.
  EXPECT_EQ(p().forceDuplicate(h, 0), 0) << "standard input now reads the file";
  char byte = 0;
  EXPECT_EQ(p().readFile(0, &byte, 1), 1);
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(p().readFile(h, &byte, 1), 1);
  EXPECT_EQ(byte, 'b') << "one system file, one position";
  EXPECT_EQ(p().closeFile(h), 0);
  EXPECT_EQ(p().readFile(0, &byte, 1), 1) << "still open through the duplicate";
  EXPECT_EQ(byte, 'c');
  EXPECT_EQ(p().deviceInfo(0) & 0x80, 0) << "a file";
  // The swap puts system file 1, the console, into handle 0 and returns the number that was there,
  // which is the file's.
  const uint8_t fileEntry = p().swapHandleEntry(0, 1);
  EXPECT_NE(fileEntry, 1);
  EXPECT_EQ(p().deviceInfo(0), 0x80D3) << "back on the console";
  // 0xFF marks a handle as closed. The returned 1 shows that standard output was on system file 1,
  // and it is what has to be put back.
  EXPECT_EQ(p().swapHandleEntry(1, 0xFF), 1);
  EXPECT_EQ(p().writeFile(1, "x", 1), fail(errorInvalidHandle));
  // Handle 1 must be open again before the last check, so that the refusal there comes from target
  // 20, one past the table, and not from a closed source.
  p().swapHandleEntry(1, 1);
  EXPECT_EQ(p().forceDuplicate(19, 3), fail(errorInvalidHandle));
  EXPECT_EQ(p().forceDuplicate(1, 20), fail(errorInvalidHandle));
}

TEST_F(PlatformTest, DeviceInformationOfFilesNamesTheDrive) {
  addDrive('D');
  p();
  dosWrite("D:x.txt", "1");
  const int16_t h = p().openFile("D:x.txt", 0);
  // Drives count from A as 0, so D is 3. 0x40 says that nothing has been written through the
  // handle, and 0x80, the device bit, is clear.
  EXPECT_EQ(p().deviceInfo(h), 0x40 | 3);
  EXPECT_EQ(p().deviceInfo(1) & 0x83, 0x83);
}

TEST_F(PlatformTest, WrittenFilesGetTheDosClocksTimeAndSetStampsWin) {
  dosWrite("new.txt", "x");
  int16_t h = p().openFile("new.txt", 2);
  host::FileStamp stamp;
  ASSERT_EQ(p().fileDateTime(h, 0, stamp), 0);
  // The year counts from 1980 and the seconds are kept in twos: 11 is 1991, and the 4 in the time
  // is 8 seconds.
  EXPECT_EQ(stamp.date, ((1991 - 1980) << 9) | (5 << 5) | 6);
  EXPECT_EQ(stamp.time, (7 << 11) | (8 << 5) | 4);
  stamp = {static_cast<uint16_t>((12 << 11) | (30 << 5)), static_cast<uint16_t>((20 << 9) | (2 << 5) | 29)};
  EXPECT_EQ(p().fileDateTime(h, 1, stamp), 0);
  // The write comes after the stamp was set, so the close has a reason to put the clock's time on
  // the file; the stamp set by hand must still hold.
  EXPECT_EQ(p().writeFile(h, "y", 1), 1);
  EXPECT_EQ(p().closeFile(h), 0);
  h = p().openFile("new.txt", 0);
  host::FileStamp again;
  ASSERT_EQ(p().fileDateTime(h, 0, again), 0);
  EXPECT_EQ(again.date, stamp.date);
  EXPECT_EQ(again.time, stamp.time);
}

TEST_F(PlatformTest, FilesLeftOpenAtTheEndAreClosedAsDosClosesThem) {
  const int16_t h = p().createFile("open.txt", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(p().writeFile(h, "data", 4), 4);
  host::FileStamp stamp{0, static_cast<uint16_t>((5 << 9) | (1 << 5) | 2)};
  EXPECT_EQ(p().fileDateTime(h, 1, stamp), 0);
  // The handle is still open when the platform starts anew, so the date set through it has to
  // reach the host without a call to closeFile.
  start();
  const int16_t again = p().openFile("open.txt", 0);
  ASSERT_GE(again, 0);
  host::FileStamp read{};
  EXPECT_EQ(p().fileDateTime(again, 0, read), 0);
  EXPECT_EQ(read.date, stamp.date);
}

TEST_F(PlatformTest, UniqueFilesAreAppendedToTheCallersPath) {
  fs::create_directory(c_ / "tmp");
  // The caller's buffer must have room for what is appended: twelve characters of name and the
  // terminating zero, hence the 13.
  char path[16 + 13] = "C:\\TMP\\";
  const int16_t h = p().createUniqueFile(path, 0x04);
  ASSERT_GE(h, 0);
  // Seven characters are the caller's own "C:\TMP\"; the rest is the name made up.
  const std::string name = std::string(path).substr(7);
  EXPECT_LE(name.size(), 12u);
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(p().closeFile(h), 0);
  EXPECT_EQ(p().fileAttributes(path, 0, 0) & 0x04, 0x04);
  char second[16 + 13] = "C:\\TMP\\";
  const int16_t h2 = p().createUniqueFile(second, 0);
  ASSERT_GE(h2, 0);
  // The first file still exists, so a second call on the same path has to find another name.
  EXPECT_STRNE(path, second);
  char noSeparator[16 + 13] = "C:\\TMP";
  EXPECT_GE(p().createUniqueFile(noSeparator, 0), 0);
  // With no separator at the end one is put in at index 6, so the file goes into TMP and not
  // beside it under a longer name.
  EXPECT_EQ(noSeparator[6], '\\');
}

TEST_F(PlatformTest, DevicesInAnyDirectory) {
  fs::create_directory(c_ / "sub");
  p();
  // The extension is ignored for a device, and the directory before it has to exist.
  const int16_t nul = p().openFile("sub\\nul.txt", 2);
  ASSERT_GE(nul, 0);
  EXPECT_EQ(p().writeFile(nul, "gone", 4), 4);
  char byte = 0;
  EXPECT_EQ(p().readFile(nul, &byte, 1), 1);
  EXPECT_EQ(byte, 0x1A) << "NUL reads as an empty text";
  const int16_t prn = p().createFile("PRN:", 0);
  ASSERT_GE(prn, 0);
  EXPECT_EQ(p().writeFile(prn, "printed", 7), 7);
  EXPECT_EQ(read(config.printerFile), "printed");
  EXPECT_EQ(p().deviceInfo(prn) & 0x80, 0x80);
  EXPECT_FALSE(fs::exists(c_ / "prn")) << "no host file of the device's name";
  // ... but only in directories there are.
  EXPECT_EQ(p().openFile("none\\nul", 2), fail(errorPathNotFound));
  uint8_t record[host::searchRecordSize];
  // The search writes its result to this record, so the address is set before the first findFirst,
  // and the record must live as long as searches use it.
  p().setTransferAddress(record);
  EXPECT_EQ(p().findFirst("none\\nul", 0x05), fail(errorPathNotFound)) << "IF EXIST DIR\\NUL";
  EXPECT_EQ(p().findFirst("c:\\sub\\nul", 0x05), 0);
  // Going up from the root is no error, so the directory counts as there and the device is found.
  EXPECT_GE(p().openFile("\\..\\con", 0), 0);
}

TEST_F(PlatformTest, ConsoleReadsEditedLinesUntilCtrlZ) {
  start("first line\rsecond\x1a\r");
  const int16_t con = p().openFile("con", 0);
  ASSERT_GE(con, 0);
  char buffer[64] = {};
  // A read gives one line at most, though 64 bytes are asked for: ten characters and the CR and LF
  // that the Enter key becomes.
  EXPECT_EQ(p().readFile(con, buffer, 64), 12);
  EXPECT_STREQ(buffer, "first line\r\n");
  // The next answer is shorter and has no terminator of its own; old bytes would spoil the string
  // comparison.
  std::memset(buffer, 0, sizeof buffer);
  // Ctrl-Z ends the data and is itself passed on: six letters and 0x1A make 7, with no CR and LF.
  EXPECT_EQ(p().readFile(con, buffer, 64), 7);
  EXPECT_STREQ(buffer, "second\x1a");
  // With the typed input used up, a read still gives one Ctrl-Z, so a program that looks for that
  // byte finds its end.
  EXPECT_EQ(p().readFile(con, buffer, 64), 1) << "at the end of input";
  EXPECT_EQ(buffer[0], 0x1A);
  // The screen shows a CR and LF after the Ctrl-Z too, though the read did not return them.
  EXPECT_EQ(console().output(), "first line\r\nsecond\x1a\r\n") << "echoed as typed";
}

}  // namespace
}  // namespace zebsh::platform::testing
