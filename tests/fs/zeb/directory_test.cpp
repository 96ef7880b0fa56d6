// Searches, delete, rename, attributes and free space on ZEB media.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::makeEntry;
using testing::searchNames;
using Names = std::vector<std::string>;

// Sets the high bit of one byte of a 32-byte entry. The name starts at byte 1, so byte 9 is the
// first letter of the extension and byte 10 the second; the tests below read the first bit back as
// attrReadOnly and the second as attrSystem. The entry comes in by value, so the caller's copy
// stays as it was.
std::vector<uint8_t> withBit(std::vector<uint8_t> entry, int byte) {
  entry[byte] |= 0x80;
  return entry;
}

// A directory laid out by hand on the 8-inch format without stamps: 32 entries per block.
class ZebDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument leaves out stamps. With them, every fourth entry would be a stamp entry,
    // and index 3 could not hold a file.
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    host.putEntry(0, 0, makeEntry(0x20, "VOLUME     ", 0, 0, 0, {}, false));
    // Ten records of 128 bytes are 1280 bytes, hence two blocks of 1 KiB; the first extent after
    // it is full, with 128 records in 16 blocks.
    host.putEntry(0, 1, makeEntry(0, "MULTI   BIN", 1, 0, 10, {20, 21}, false));  // later extent first
    host.putEntry(0, 2,
                  makeEntry(0, "MULTI   BIN", 0, 0, 128,
                            {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, false));
    host.putEntry(0, 3, withBit(makeEntry(0, "HIDDEN  SYS", 0, 20, 1, {22}, false), 10));
    host.putEntry(0, 4, makeEntry(0, "A       TXT", 0, 5, 1, {23}, false));
    host.putEntry(0, 5, makeEntry(3, "THEIRS  TXT", 0, 5, 1, {24}, false));
    host.putEntry(0, 40, makeEntry(0, "B       TXT", 0, 0, 2, {25}, false));  // in the second block
  }
  FakeHost host;
};

// Names come in directory order. MULTI.BIN is reported when its entry at index 1 is met, and the
// one at index 2 must not report it again.
TEST_F(ZebDirectory, SearchReportsEachFileOnceWithItsWholeSize) {
  EXPECT_EQ(searchNames("A:*.*"), (Names{"MULTI.BIN", "A.TXT", "B.TXT"}));
  EXPECT_EQ(searchNames("A:*.*", attrSystem), (Names{"MULTI.BIN", "HIDDEN.SYS", "A.TXT", "B.TXT"}));
  EXPECT_EQ(searchNames("A:?.TXT"), (Names{"A.TXT", "B.TXT"}));
  SearchRecord record;
  ASSERT_EQ(findFirst("A:MULTI.BIN", 0, record), 0);
  // The full first extent plus ten records: 16384 + 1280 = 17664 bytes. A byte count of 0 means
  // that the last record is full.
  EXPECT_EQ(record.size(), 16384u + 10 * 128);
  EXPECT_EQ(record.attribute(), 0);
  EXPECT_EQ(record.bytes[2], 1);
  EXPECT_EQ(findNext(record), -2);
  ASSERT_EQ(findFirst("A:HIDDEN.SYS", attrSystem, record), 0);
  EXPECT_EQ(record.attribute(), attrSystem);
  // One record with a byte count of 20 gives 20 bytes, not 128.
  EXPECT_EQ(record.size(), 20u);
  EXPECT_EQ(record.time(), 0x6000);  // no stamps on this medium: 12:00 on 1 January 1980
  EXPECT_EQ(record.date(), 0x0021);
  EXPECT_EQ(findFirst("A:\\SUB\\X", 0, record), -3);
  EXPECT_EQ(findFirst("A:NOTHERE", 0, record), -2);
}

TEST_F(ZebDirectory, VolumeLabelSearch) {
  SearchRecord record;
  ASSERT_EQ(findFirst("A:*.*", attrVolume, record), 0);
  EXPECT_STREQ(record.name(), "VOLUME");
  EXPECT_EQ(record.attribute(), attrVolume);
  EXPECT_EQ(record.size(), 0u);
  host.putEntry(0, 0, std::vector<uint8_t>(32, 0xE5));
  // The label was erased directly on the medium, after the layer had already searched it, so the
  // change must be announced before the next search.
  host.setMediaChanged(0);
  EXPECT_EQ(findFirst("A:*.*", attrVolume, record), -2);
}

// The formats differ in block and sector size, so the search on B, begun between two steps on A,
// would derail A's if the geometry were not set again for each step.
TEST_F(ZebDirectory, SearchesInProgressOnTwoDrivesKeepTheirOwnGeometry) {
  host.addZebDrive(1, testing::hd4mFormat());
  testing::writeWholeFile("B:ON-B", std::vector<uint8_t>(10, 1));
  SearchRecord onA;
  ASSERT_EQ(findFirst("A:*.*", 0, onA), 0);
  SearchRecord onB;
  ASSERT_EQ(findFirst("B:*.*", 0, onB), 0);
  EXPECT_STREQ(onB.name(), "ON-B");
  ASSERT_EQ(findNext(onA), 0);
  EXPECT_STREQ(onA.name(), "A.TXT");
  ASSERT_EQ(findNext(onA), 0);
  EXPECT_STREQ(onA.name(), "B.TXT");
  EXPECT_EQ(findNext(onB), -2);
}

// Delete works in directory order and is not undone: A.TXT and C.TXT are gone when D.TXT ends it
// with -5, while E.TXT and B.TXT lie behind it and survive.
TEST_F(ZebDirectory, DeleteStopsAtAReadOnlyFile) {
  host.putEntry(0, 6, makeEntry(0, "C       TXT", 0, 5, 1, {26}, false));
  host.putEntry(0, 7, withBit(makeEntry(0, "D       TXT", 0, 5, 1, {27}, false), 9));
  host.putEntry(0, 8, makeEntry(0, "E       TXT", 0, 5, 1, {28}, false));
  EXPECT_EQ(fileDelete("A:*.TXT"), -5);
  EXPECT_EQ(searchNames("A:*.TXT"), (Names{"D.TXT", "E.TXT", "B.TXT"}));
  EXPECT_EQ(host.entry(0, 5)[0], 3);  // another user's file stays
  EXPECT_EQ(fileAttributes("A:D.TXT", 0, false), attrReadOnly);
  EXPECT_EQ(fileDelete("A:HIDDEN.SYS"), 0);  // hidden files are deleted
  EXPECT_EQ(host.entry(0, 3)[0], 0xE5);
  // Both extents have to be marked with E5h; one left over would still be found as a file.
  EXPECT_EQ(fileDelete("A:MULTI.BIN"), 0);
  EXPECT_EQ(host.entry(0, 1)[0], 0xE5);
  EXPECT_EQ(host.entry(0, 2)[0], 0xE5);
  EXPECT_EQ(fileDelete("A:MULTI.BIN"), -2);
}

// The steps share one directory and build on each other. A refused rename must change nothing,
// which the listing after the first three confirms.
TEST_F(ZebDirectory, RenameNeverMakesTwoFilesOfOneName) {
  EXPECT_EQ(fileRename("A:A.TXT", "A:B.TXT"), -5);
  EXPECT_EQ(fileRename("A:A.TXT", "A:A.TXT"), -5);
  EXPECT_EQ(fileRename("A:?.TXT", "A:C.TXT"), -5);  // two files would become one
  EXPECT_EQ(searchNames("A:*.*"), (Names{"MULTI.BIN", "A.TXT", "B.TXT"}));
  // A source that matches nothing is no error: the result is 0, as for the system file further
  // down.
  EXPECT_EQ(fileRename("A:NONE", "A:OTHER"), 0);
  // Every extent of a file follows the new name; the drive of the new path is not used.
  EXPECT_EQ(fileRename("A:MULTI.BIN", "Q:BOTH.DAT"), 0);
  SearchRecord record;
  ASSERT_EQ(findFirst("A:BOTH.DAT", 0, record), 0);
  EXPECT_EQ(record.size(), 16384u + 10 * 128);
  EXPECT_EQ(fileRename("A:HIDDEN.SYS", "A:SEEN.SYS"), 0);  // system files are not renamed
  EXPECT_EQ(searchNames("A:*.SYS", attrSystem), (Names{"HIDDEN.SYS"}));
  EXPECT_EQ(fileRename("A:\\X\\A.TXT", "A:Y"), -3);
  EXPECT_EQ(fileRename("A:A.TXT", "A:\\X\\Y"), -3);
  // Another user's file of the new name does not stand in the way.
  EXPECT_EQ(fileRename("A:A.TXT", "A:THEIRS.TXT"), 0);
  EXPECT_EQ(host.entry(0, 5)[0], 3);
}

TEST_F(ZebDirectory, Attributes) {
  EXPECT_EQ(fileAttributes("A:A.TXT", 0, false), 0);
  // A system file is found when the caller's mask includes attrSystem; otherwise it counts as
  // missing.
  EXPECT_EQ(fileAttributes("A:HIDDEN.SYS", 0, false), -2);
  EXPECT_EQ(fileAttributes("A:HIDDEN.SYS", attrSystem, false), attrSystem);
  EXPECT_EQ(fileAttributes("A:A.TXT", attrReadOnly, true), -5);
  EXPECT_EQ(fileAttributes("A:NONE", 0, false), -2);
}

TEST(ZebFreeSpace, CountsFromTheAllocationVector) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  EXPECT_EQ(diskFreeSpace(1, available, bytesPerSector, total), 8);
  // Of 243 blocks, the directory takes two.
  EXPECT_EQ(available, 241);
  EXPECT_EQ(total, 243);
  EXPECT_EQ(bytesPerSector, 128);
  testing::writeWholeFile("A:X", std::vector<uint8_t>(3000, 7));
  shell.currentUser = 9;  // every user's blocks count
  EXPECT_EQ(diskFreeSpace(1, available, bytesPerSector, total), 8);
  // 3000 bytes need three blocks of 1 KiB.
  EXPECT_EQ(available, 241 - 3);

  host.addZebDrive(1, testing::hd4mFormat());
  EXPECT_EQ(diskFreeSpace(2, available, bytesPerSector, total), 8);
  EXPECT_EQ(available, 1024 - 8);
  EXPECT_EQ(bytesPerSector, 512);
  // The host counts drives from 0, but diskFreeSpace takes 1 for A and 0 for the current drive, so
  // this asks about B.
  host.currentDrive = 1;
  EXPECT_EQ(diskFreeSpace(0, available, bytesPerSector, total), 8);
  EXPECT_EQ(total, 1024);
}

TEST(ZebFreeSpace, DamagedMapsNeverGiveMoreThanTheMedium) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  // Blocks beyond the medium, blocks of the directory and one block claimed twice.
  host.putEntry(0, 0, makeEntry(0, "BAD     BIN", 0, 0, 128, {250, 1, 0, 7, 7, 255}, false));
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  diskFreeSpace(1, available, bytesPerSector, total);
  // Blocks 250 and 255 lie past the highest block, 242, and blocks 0 and 1 are already counted for
  // the directory. Block 7 counts once although it is named twice, so a single block is lost.
  EXPECT_EQ(available, 241 - 1);
  EXPECT_LE(available, total);
}

TEST(ZebDelete, AnInterruptedDeleteLeavesTheFileListedAndDeletable) {
  // The first entry in directory block 0, the later two in block 1, whose write fails once and
  // is answered Abort.
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  host.putEntry(0, 0, makeEntry(0, "LONG    BIN", 0, 0, 128, {2, 3}, false));
  host.putEntry(0, 32, makeEntry(0, "LONG    BIN", 1, 0, 128, {4, 5}, false));
  host.putEntry(0, 33, makeEntry(0, "LONG    BIN", 2, 0, 8, {6}, false));
  host.addFault(0, {2, 8, true, 0x8001, 1});
  host.keys = "a";
  EXPECT_THROW(fileDelete("A:LONG.BIN"), RecoveryExit);
  abandonZebFiles();
  // The entries in the block that was not written still carry the name, which is enough for the
  // search and for a second delete to finish the job.
  EXPECT_EQ(searchNames("A:*.*"), Names{"LONG.BIN"});
  EXPECT_EQ(fileDelete("A:LONG.BIN"), 0);
  for (const uint16_t i : {0, 32, 33}) EXPECT_EQ(host.entry(0, i)[0], 0xE5) << i;
  uint16_t free = 0, bytesPerSector = 0, total = 0;
  diskFreeSpace(1, free, bytesPerSector, total);
  // All blocks but the directory's two are free again; a surviving entry would still hold its own.
  EXPECT_EQ(free, 241);
}

}  // namespace
}  // namespace zebsh
