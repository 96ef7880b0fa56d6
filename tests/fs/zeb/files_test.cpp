// Files on ZEB media: written, read back, appended to, stamped, and the limits of the medium.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeGeometry;
using testing::FakeHost;
using testing::patternBytes;
using testing::readWholeFile;
using testing::writeWholeFile;

struct Format {
  const char* name;
  FakeGeometry geometry;
};

const Format formats[] = {
    {"8in-sssd", testing::sssd8Format()}, {"hd-4m", testing::hd4mFormat()}, {"5in-dd", testing::dd5Format()}};

const std::size_t boundarySizes[] = {0,    1,     127,   128,   129,   1023,  1024,          1025,
                                     2048, 16383, 16384, 16385, 32767, 32768, 3 * 16384 + 77};

uint32_t sizeOf(const char* path) {
  SearchRecord record;
  EXPECT_EQ(findFirst(path, 0, record), 0) << path;
  return record.size();
}

TEST(ZebRoundTrip, EverySizeOnEveryFormatComesBackByteForByte) {
  for (const Format& format : formats) {
    FakeHost host;
    host.addZebDrive(0, format.geometry, "DISK");
    uint32_t seed = 1;
    for (std::size_t size : boundarySizes) {
      const std::string name = "A:F" + std::to_string(size) + ".BIN";
      const std::vector<uint8_t> bytes = patternBytes(size, seed++);
      writeWholeFile(name, bytes, static_cast<uint16_t>(seed % 2 ? 1000 : 4096));
      ASSERT_EQ(sizeOf(name.c_str()), size) << format.name;
    }
    seed = 1;
    for (std::size_t size : boundarySizes) {
      const std::string name = "A:F" + std::to_string(size) + ".BIN";
      EXPECT_EQ(readWholeFile(name, 777), patternBytes(size, seed++)) << format.name << " " << size;
    }
    EXPECT_FALSE(host.keysRanOut);
    EXPECT_EQ(host.queueDepth, 0);
  }
}

TEST(ZebRoundTrip, AFileThatEndsOnABlockTakesNoBlockOrEntryAfterIt) {
  // One extent exactly, and one block exactly: no empty block, no entry of record count 0.
  for (const std::size_t size : {std::size_t{16384}, std::size_t{1024}}) {
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    uint16_t before = 0, bytesPerSector = 0, total = 0;
    diskFreeSpace(1, before, bytesPerSector, total);
    writeWholeFile("A:EXACT.BIN", patternBytes(size, 3));
    const std::vector<uint8_t> first = host.entry(0, 0);
    EXPECT_EQ(first[12], 0);
    EXPECT_EQ(first[15], size / 128);
    int blocks = 0;
    for (int i = 16; i < 32; ++i) blocks += first[i] != 0;
    EXPECT_EQ(blocks, static_cast<int>(size / 1024));
    EXPECT_EQ(host.entry(0, 1)[0], 0xE5) << size;
    uint16_t after = 0;
    diskFreeSpace(1, after, bytesPerSector, total);
    EXPECT_EQ(before - after, size / 1024);
    EXPECT_EQ(sizeOf("A:EXACT.BIN"), size);
    EXPECT_EQ(readWholeFile("A:EXACT.BIN"), patternBytes(size, 3));
  }
}

// Made at once, or grown by an append from one entry to three: every entry of the file ends
// with the byte count of its last record.
TEST(ZebRoundTrip, EveryEntryOfAFileCarriesTheByteCountOfItsLastRecord) {
  for (const bool appended : {false, true}) {
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    const std::vector<uint8_t> bytes = patternBytes(40000, 6);
    if (!appended) {
      writeWholeFile("A:BIG", bytes);
    } else {
      writeWholeFile("A:BIG", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000));
      const FileHandle h = fileOpen("A:BIG", 1);
      ASSERT_EQ(fileSeek(h, 0, 2), 1000);
      ASSERT_EQ(fileWrite(h, bytes.data() + 1000, 39000), 39000);
      ASSERT_EQ(fileClose(h), 0);
    }
    int entries = 0;
    for (uint16_t i = 0; i < 64; ++i) {
      const std::vector<uint8_t> e = host.entry(0, i);
      if (e[0] != 0) continue;
      ++entries;
      EXPECT_EQ(e[13], 40000 % 128) << "entry " << i << (appended ? ", appended" : "");
    }
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(readWholeFile("A:BIG"), bytes);
  }
}

TEST(ZebRoundTrip, SizeComesFromBlocksRecordsAndTheLastByteCount) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  host.putEntry(0, 0, testing::makeEntry(0, "ODD     BIN", 0, 104, 8, {2}, false));
  std::vector<uint8_t> data = patternBytes(1024, 9);
  host.putBlock(0, 2, data);
  EXPECT_EQ(sizeOf("A:ODD.BIN"), 1000u);
  data.resize(1000);
  EXPECT_EQ(readWholeFile("A:ODD.BIN"), data);
}

TEST(ZebRoundTrip, WordBlockMapsOnAMediumOf300Blocks) {
  // 301 tracks of one 2 KiB block each: highest block 300, so block numbers are words.
  const FakeGeometry geometry{512, 4, 301, 0, 2048, 64, 0};
  ASSERT_EQ(geometry.highestBlock(), 300);
  FakeHost host;
  host.addZebDrive(0, geometry);
  // Blocks 1 to 259 taken by hand-placed files, so the next file starts at block 260.
  uint16_t next = 1;
  for (uint16_t e = 0; next < 260; ++e) {
    std::vector<uint16_t> blocks;
    for (int i = 0; i < 8 && next < 260; ++i) blocks.push_back(next++);
    host.putEntry(0, static_cast<uint16_t>(e + e / 3),
                  testing::makeEntry(0, "FILL" + std::to_string(e), 0, 0, 128, blocks, true));
  }
  const std::vector<uint8_t> bytes = patternBytes(3 * 2048 + 10, 4);
  writeWholeFile("A:WIDE.BIN", bytes);
  for (uint16_t i = 0; i < 64; ++i) {
    const std::vector<uint8_t> e = host.entry(0, i);
    if (e[0] == 0 && std::string(e.begin() + 1, e.begin() + 12) == "WIDE    BIN") {
      EXPECT_EQ(e[16], 0x04);
      EXPECT_EQ(e[17], 0x01);
      EXPECT_EQ(e[18] | e[19] << 8, 261);
    }
  }
  EXPECT_EQ(readWholeFile("A:WIDE.BIN"), bytes);
  EXPECT_EQ(host.block(0, 260), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2048));
}

TEST(ZebFileHandles, ReadingBeyondTheEndAndSeeking) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  const std::vector<uint8_t> bytes = patternBytes(3000, 5);
  writeWholeFile("A:SEEK.BIN", bytes);
  const FileHandle h = fileOpen("A:SEEK.BIN", 0);
  ASSERT_EQ(h, zebFileHandle);
  EXPECT_EQ(fileSeek(h, 0, 2), 3000);
  uint8_t buffer[16];
  EXPECT_EQ(fileRead(h, buffer, sizeof buffer), 0);
  EXPECT_EQ(fileSeek(h, 100, 2), 3100);
  EXPECT_EQ(fileRead(h, buffer, sizeof buffer), 0);
  EXPECT_EQ(fileSeek(h, -3200, 1), -100);
  EXPECT_EQ(fileRead(h, buffer, sizeof buffer), 0);
  EXPECT_EQ(fileSeek(h, 2040, 0), 2040);
  EXPECT_EQ(fileRead(h, buffer, sizeof buffer), 16);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16),
            std::vector<uint8_t>(bytes.begin() + 2040, bytes.begin() + 2056));
  EXPECT_EQ(fileSeek(h, 5, 7), 2056);      // unknown origin: position unchanged
  EXPECT_EQ(fileWrite(h, buffer, 1), -5);  // opened for reading
  EXPECT_EQ(fileClose(h), 0);
  EXPECT_EQ(fileClose(h), -6);
  EXPECT_EQ(fileRead(h, buffer, 1), -6);
}

TEST(ZebFileHandles, OneReaderAtATimeAndCreateTakesOverTheWriter) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  writeWholeFile("A:ONE", patternBytes(10, 1));
  writeWholeFile("A:TWO", patternBytes(10, 2));
  ASSERT_EQ(fileOpen("A:ONE", 0), zebFileHandle);
  EXPECT_EQ(fileOpen("A:TWO", 0x40), -15);  // sharing bits do not matter
  EXPECT_EQ(fileOpen("A:NONE", 0), -15);
  EXPECT_EQ(fileOpen("A:TWO", 3), -12);
  // The file being read cannot be created over.
  EXPECT_EQ(fileCreate("A:ONE", 0), -5);
  EXPECT_EQ(fileOpen("A:ONE", 1), -5);
  EXPECT_EQ(fileClose(zebFileHandle), 0);
  EXPECT_EQ(fileOpen("A:NONE", 0), -2);
  EXPECT_EQ(fileOpen("A:\\DIR\\ONE", 0), -3);
  EXPECT_EQ(fileCreate("A:\\DIR\\ONE", 0), -3);
  EXPECT_EQ(fileCreate("A:*.TXT", 0), -5);
  for (const char* nameless : {"A:", "A:\\", "A:.", "A:;PW", "A: "})
    EXPECT_EQ(fileCreate(nameless, 0), -5) << nameless;

  const std::vector<uint8_t> kept = patternBytes(5000, 3);
  ASSERT_EQ(fileCreate("A:FIRST", 0), zebWriterHandle);
  ASSERT_EQ(fileWrite(zebWriterHandle, kept.data(), 100), 100);
  ASSERT_EQ(fileCreate("A:SECOND", 0), zebWriterHandle);
  ASSERT_EQ(fileWrite(zebWriterHandle, kept.data(), 5000), 5000);
  EXPECT_EQ(fileOpen("A:FIRST", 1), -15);
  ASSERT_EQ(fileClose(zebWriterHandle), 0);
  EXPECT_EQ(readWholeFile("A:SECOND"), kept);
  for (const char* nameless : {"A:.", "A:", "A:S?COND", "A: "})
    EXPECT_EQ(fileRename("A:SECOND", nameless), -5) << nameless;
  EXPECT_EQ(sizeOf("A:FIRST"), 0u);  // abandoned: its entry stays as created
}

TEST(ZebFileHandles, FileOpenFindsTheFirstWildcardMatchAndItsStamp) {
  FakeHost host;
  host.date = {1991, 5, 6, 1};
  host.time = {7, 8, 9, 0};
  host.addZebDrive(0, testing::sssd8Format());
  writeWholeFile("A:B.TXT", patternBytes(7, 1));
  writeWholeFile("A:A.TXT", patternBytes(9, 2));
  const FileHandle h = fileOpen("a:*.txt", 0);
  ASSERT_EQ(h, zebFileHandle);
  EXPECT_EQ(fileSeek(h, 0, 2), 7);  // B.TXT came first in the directory
  uint16_t time = 0;
  uint16_t date = 0;
  EXPECT_EQ(fileDateTime(false, h, time, date), 0);
  EXPECT_EQ(time, 7 << 11 | 8 << 5);
  EXPECT_EQ(date, (1991 - 1980) << 9 | 5 << 5 | 6);
  fileClose(h);
}

// The entry of a file's second extent ahead of its first in the directory: reading starts with
// the first extent, by name or by a wildcard that meets the second extent's entry first.
TEST(ZebFileHandles, AFileWhoseLaterExtentComesFirstInTheDirectoryReadsFromItsStart) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  std::vector<uint16_t> first;
  for (uint16_t b = 30; b < 46; ++b) first.push_back(b);
  host.putEntry(0, 0, testing::makeEntry(0, "F       DAT", 1, 0, 8, {50}, false));
  host.putEntry(0, 1, testing::makeEntry(0, "F       DAT", 0, 0, 128, first, false));
  const std::vector<uint8_t> data = patternBytes(17 * 1024, 4);
  for (std::size_t i = 0; i < 17; ++i) {
    const std::vector<uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(i * 1024),
                                     data.begin() + static_cast<std::ptrdiff_t>(i * 1024 + 1024));
    host.putBlock(0, i < 16 ? first[i] : 50, block);
  }
  for (const char* name : {"A:F.DAT", "A:*.DAT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readWholeFile(name), data);
  }
}

TEST(ZebStamps, CloseStampsTheClockOrTheGivenTime) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  host.time = {13, 45, 30, 0};
  host.date = {1990, 1, 31, 3};
  writeWholeFile("A:CLOCK", patternBytes(10, 1));
  SearchRecord record;
  ASSERT_EQ(findFirst("A:CLOCK", 0, record), 0);
  EXPECT_EQ(record.time(), 13 << 11 | 45 << 5);  // stamps keep hours and minutes
  EXPECT_EQ(record.date(), 10 << 9 | 1 << 5 | 31);
  const std::vector<uint8_t> stamps = host.entry(0, 3);
  EXPECT_EQ(stamps[5] | stamps[6] << 8, 12 * 365 + 3 + 31);
  EXPECT_EQ(stamps[7], 0x13);
  EXPECT_EQ(stamps[8], 0x45);

  ASSERT_EQ(fileCreate("A:GIVEN", 0), zebWriterHandle);
  uint16_t time = 9 << 11 | 30 << 5;
  uint16_t date = 5 << 9 | 7 << 5 | 4;
  fileDateTime(true, zebWriterHandle, time, date);
  fileClose(zebWriterHandle);
  ASSERT_EQ(findFirst("A:GIVEN", 0, record), 0);
  EXPECT_EQ(record.time(), time);
  EXPECT_EQ(record.date(), date);

  // A file not closed yet (on the disk as a process killed now would leave it) carries the
  // time it was made, not the stamp of the file that had its place before.
  host.time = {8, 15, 0, 0};
  ASSERT_EQ(fileDelete("A:CLOCK"), 0);
  ASSERT_EQ(fileCreate("A:LEFT", 0), zebWriterHandle);
  ASSERT_EQ(findFirst("A:LEFT", 0, record), 0);
  EXPECT_EQ(record.time(), 8 << 11 | 15 << 5);
  EXPECT_EQ(record.date(), 10 << 9 | 1 << 5 | 31);
  ASSERT_EQ(fileClose(zebWriterHandle), 0);

  // A date that does not convert leaves the old stamp.
  ASSERT_EQ(fileOpen("A:GIVEN", 2), zebWriterHandle);
  uint16_t badDate = 5 << 9 | 2 << 5 | 30;
  fileDateTime(true, zebWriterHandle, time, badDate);
  EXPECT_EQ(fileClose(zebWriterHandle), 0);
  ASSERT_EQ(findFirst("A:GIVEN", 0, record), 0);
  EXPECT_EQ(record.date(), date);
}

TEST(ZebStamps, ANewEntryGetsItsWholeSlotAndOtherSlotsStayAsTheyWere) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  // Formatted as other tools do: the stamp entry's slots hold E5h until an entry is made.
  std::vector<uint8_t> stampEntry(32, 0xE5);
  stampEntry[0] = 0x21;
  host.putEntry(0, 3, stampEntry);
  host.time = {13, 45, 30, 0};
  host.date = {1990, 1, 31, 3};
  // Two entries (the second a further extent) in the first two places of the record.
  writeWholeFile("A:TWO", patternBytes(16384 + 10, 1));
  const uint16_t day = 12 * 365 + 3 + 31;
  const std::vector<uint8_t> slot = {static_cast<uint8_t>(day & 0xFF),
                                     static_cast<uint8_t>(day >> 8),
                                     0x13,
                                     0x45,
                                     static_cast<uint8_t>(day & 0xFF),
                                     static_cast<uint8_t>(day >> 8),
                                     0x13,
                                     0x45,
                                     0,
                                     0};
  const std::vector<uint8_t> stamps = host.entry(0, 3);
  EXPECT_EQ(std::vector<uint8_t>(stamps.begin() + 1, stamps.begin() + 11), slot);
  EXPECT_EQ(std::vector<uint8_t>(stamps.begin() + 11, stamps.begin() + 21), slot);
  EXPECT_EQ(std::vector<uint8_t>(stamps.begin() + 21, stamps.end()), std::vector<uint8_t>(11, 0xE5));

  // Later changes keep the creation stamp and the two bytes after the update stamp.
  host.time = {14, 0, 0, 0};
  ASSERT_EQ(fileOpen("A:TWO", 1), zebWriterHandle);
  fileSeek(zebWriterHandle, 0, 2);
  ASSERT_EQ(fileWrite(zebWriterHandle, "x", 1), 1);
  ASSERT_EQ(fileClose(zebWriterHandle), 0);
  const std::vector<uint8_t> after = host.entry(0, 3);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 1, after.begin() + 5),
            std::vector<uint8_t>(slot.begin(), slot.begin() + 4));
  EXPECT_EQ(after[7], 0x14);
  EXPECT_EQ(after[9], 0);
  EXPECT_EQ(after[10], 0);
}

TEST(ZebAbandon, ANewFileCutShortGoesAndAFileAddedToIsCutBack) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  writeWholeFile("A:OLD", patternBytes(3000, 1));
  const std::vector<uint8_t> bytes = patternBytes(20000, 2);
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  diskFreeSpace(1, available, bytesPerSector, total);
  const uint16_t freeBefore = available;

  // A new file left open after a full first entry: its entries and blocks go.
  ASSERT_EQ(fileCreate("A:NEW", 0), zebWriterHandle);
  ASSERT_EQ(fileWrite(zebWriterHandle, bytes.data(), 20000), 20000);
  abandonZebFiles();
  EXPECT_EQ(testing::searchNames("A:*.*"), std::vector<std::string>{"OLD"});
  diskFreeSpace(1, available, bytesPerSector, total);
  EXPECT_EQ(available, freeBefore);

  // A file that was being added to ends where it ended before, though a full entry of the
  // additions had gone to the disk.
  ASSERT_EQ(fileOpen("A:OLD", 1), zebWriterHandle);
  fileSeek(zebWriterHandle, 0, 2);
  ASSERT_EQ(fileWrite(zebWriterHandle, bytes.data(), 20000), 20000);
  abandonZebFiles();
  EXPECT_EQ(readWholeFile("A:OLD"), patternBytes(3000, 1));
  EXPECT_EQ(sizeOf("A:OLD"), 3000u);
  diskFreeSpace(1, available, bytesPerSector, total);
  EXPECT_EQ(available, freeBefore);

  // Nor is anything on a medium that changed meanwhile.
  ASSERT_EQ(fileCreate("A:NEW", 0), zebWriterHandle);
  ASSERT_EQ(fileWrite(zebWriterHandle, bytes.data(), 100), 100);
  host.setMediaChanged(0);
  const std::vector<uint8_t> image = host.rawImage(0);
  abandonZebFiles();
  EXPECT_EQ(host.rawImage(0), image);
}

TEST(ZebAppend, WritingContinuesAtTheEndAndKeepsTheContent) {
  const std::size_t sizes[] = {0, 100, 1024, 1500, 16384, 16385, 20000};
  for (const Format& format : formats) {
    FakeHost host;
    host.addZebDrive(0, format.geometry);
    for (std::size_t size : sizes) {
      const std::vector<uint8_t> old = patternBytes(size, 11);
      writeWholeFile("A:LOG", old);
      const std::vector<uint8_t> more = patternBytes(17000, 12);
      const FileHandle h = fileOpen("A:LOG", 1);
      ASSERT_EQ(h, zebWriterHandle);
      EXPECT_EQ(fileSeek(h, 0, 2), static_cast<int32_t>(size));
      ASSERT_EQ(fileWrite(h, more.data(), 7000), 7000);
      ASSERT_EQ(fileWrite(h, more.data() + 7000, 10000), 10000);
      ASSERT_EQ(fileClose(h), 0);
      std::vector<uint8_t> expected = old;
      expected.insert(expected.end(), more.begin(), more.end());
      EXPECT_EQ(readWholeFile("A:LOG"), expected) << format.name << " " << size;
      EXPECT_EQ(sizeOf("A:LOG"), expected.size());
      uint16_t available = 0, bytesPerSector = 0, total = 0;
      diskFreeSpace(1, available, bytesPerSector, total);
      const std::size_t block = format.geometry.blockSize;
      // The blocks replaced at the end are free again: the file holds its data plus at most one.
      EXPECT_LE(total - available - format.geometry.directoryBlocks(), (expected.size() + block) / block + 1);
      fileDelete("A:LOG");
    }
  }
}

uint16_t blocksInUse() {
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  diskFreeSpace(1, available, bytesPerSector, total);
  return static_cast<uint16_t>(total - available);
}

// A write before the end cuts the file there: what follows is gone from the disk, entries and
// blocks included, and the file reads as if it had been written that long.
TEST(ZebAppend, AWriteBeforeTheEndCutsTheFileThere) {
  struct Cut {
    std::size_t size, at, added;
  };
  const Cut cuts[] = {{100, 0, 0},       {100, 7, 5},       {1024, 1023, 1},   {1500, 1024, 300},
                      {20000, 100, 4},   {20000, 16384, 0}, {40000, 16383, 2}, {40000, 3, 0},
                      {50001, 32768, 9}, {50001, 50000, 1}};
  for (const Format& format : formats) {
    FakeHost host;
    host.addZebDrive(0, format.geometry);
    writeWholeFile("A:OTHER", patternBytes(5000, 3));
    const uint16_t baseline = blocksInUse();
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(std::string(format.name) + " " + std::to_string(cut.size) + " at " +
                   std::to_string(cut.at));
      const std::vector<uint8_t> old = patternBytes(cut.size, 11);
      const std::vector<uint8_t> added = patternBytes(cut.added, 12);
      std::vector<uint8_t> expected(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(cut.at));
      expected.insert(expected.end(), added.begin(), added.end());
      // The same content written afresh, for the blocks it takes.
      writeWholeFile("A:FRESH", expected);
      const uint16_t freshBlocks = blocksInUse() - baseline;
      fileDelete("A:FRESH");

      writeWholeFile("A:LOG", old);
      const FileHandle h = fileOpen("A:LOG", 2);
      ASSERT_EQ(h, zebWriterHandle);
      EXPECT_EQ(fileSeek(h, static_cast<int32_t>(cut.at), 0), static_cast<int32_t>(cut.at));
      EXPECT_EQ(fileWrite(h, added.data(), static_cast<uint16_t>(added.size())),
                static_cast<int32_t>(added.size()));
      EXPECT_EQ(fileSeek(h, 0, 2), static_cast<int32_t>(expected.size()));
      ASSERT_EQ(fileClose(h), 0);
      EXPECT_EQ(readWholeFile("A:LOG"), expected);
      EXPECT_EQ(sizeOf("A:LOG"), expected.size());
      EXPECT_EQ(blocksInUse() - baseline, freshBlocks);
      EXPECT_EQ(readWholeFile("A:OTHER"), patternBytes(5000, 3));
      fileDelete("A:LOG");
      EXPECT_EQ(blocksInUse(), baseline);
    }
  }
}

TEST(ZebAppend, ACutGoesBackNoFurtherThanTheFileAsOpenedAndNeverPastTheEnd) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  writeWholeFile("A:LOG", patternBytes(3000, 1));
  const std::vector<uint8_t> more = patternBytes(2000, 2);
  ASSERT_EQ(fileOpen("A:LOG", 1), zebWriterHandle);
  fileSeek(zebWriterHandle, 0, 2);
  ASSERT_EQ(fileWrite(zebWriterHandle, more.data(), 2000), 2000);
  // The new bytes are not all on the disk yet: no cut into them, and none beyond the end.
  fileSeek(zebWriterHandle, 4000, 0);
  EXPECT_EQ(fileWrite(zebWriterHandle, more.data(), 1), -5);
  fileSeek(zebWriterHandle, 6000, 0);
  EXPECT_EQ(fileWrite(zebWriterHandle, more.data(), 1), -5);
  // Back to where the file ended when opened: a write of nothing ends it there again.
  fileSeek(zebWriterHandle, 3000, 0);
  EXPECT_EQ(fileWrite(zebWriterHandle, more.data(), 0), 0);
  ASSERT_EQ(fileClose(zebWriterHandle), 0);
  EXPECT_EQ(readWholeFile("A:LOG"), patternBytes(3000, 1));
}

TEST(ZebAppend, OpenForWritingWithoutWritesChangesNothingButAGivenStamp) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  writeWholeFile("A:TOUCH", patternBytes(3000, 1));
  const std::vector<uint8_t> image = host.rawImage(0);
  ASSERT_EQ(fileOpen("A:TOUCH", 2), zebWriterHandle);
  EXPECT_EQ(fileRead(zebWriterHandle, nullptr, 0), -5);
  EXPECT_EQ(fileClose(zebWriterHandle), 0);
  EXPECT_EQ(host.rawImage(0), image);

  ASSERT_EQ(fileOpen("A:TOUCH", 2), zebWriterHandle);
  uint16_t time = 1 << 11;
  uint16_t date = 20 << 9 | 1 << 5 | 1;
  fileDateTime(true, zebWriterHandle, time, date);
  EXPECT_EQ(fileClose(zebWriterHandle), 0);
  SearchRecord record;
  ASSERT_EQ(findFirst("A:TOUCH", 0, record), 0);
  EXPECT_EQ(record.date(), date);
  EXPECT_EQ(readWholeFile("A:TOUCH"), patternBytes(3000, 1));
}

TEST(ZebAppend, ReadOnlyAndMissingFilesAreRefused) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  std::vector<uint8_t> locked = testing::makeEntry(0, "LOCKED  TXT", 0, 11, 1, {2}, false);
  locked[9] |= 0x80;
  host.putEntry(0, 0, locked);
  EXPECT_EQ(fileOpen("A:LOCKED.TXT", 1), -5);
  EXPECT_EQ(fileOpen("A:MISSING", 2), -2);
  EXPECT_EQ(fileCreate("A:LOCKED.TXT", 0), -5);
}

// Reading one ZEB file while writing another, on one image or on two of different formats.
TEST(ZebTwoFiles, CopyLoopsKeepEveryByte) {
  const std::size_t sizes[] = {0, 1, 127, 128, 129, 1024, 2049, 4096, 16383, 16384, 16385, 32768, 50001};
  for (const Format& from : formats) {
    for (const Format& to : formats) {
      FakeHost host;
      host.addZebDrive(0, from.geometry);
      host.addZebDrive(1, to.geometry);
      for (std::size_t size : sizes) {
        const std::vector<uint8_t> bytes = patternBytes(size, static_cast<uint32_t>(size));
        writeWholeFile("A:SRC", bytes);
        for (const char* destination : {"B:COPY", "A:COPY"}) {
          const FileHandle in = fileOpen("A:SRC", 0);
          const FileHandle out = fileCreate(destination, 0);
          ASSERT_EQ(in, zebFileHandle);
          ASSERT_EQ(out, zebWriterHandle);
          std::vector<uint8_t> buffer(1500);
          for (int32_t n; (n = fileRead(in, buffer.data(), 1500)) > 0;) {
            ASSERT_EQ(fileWrite(out, buffer.data(), static_cast<uint16_t>(n)), n);
            // A search between the transfers must not disturb either file.
            SearchRecord record;
            findFirst("A:*.*", 0, record);
          }
          ASSERT_EQ(fileClose(in), 0);
          ASSERT_EQ(fileClose(out), 0);
          EXPECT_EQ(readWholeFile(destination), bytes)
              << from.name << " -> " << to.name << " " << destination << " " << size;
        }
      }
    }
  }
}

// The first block of the first entry of the file on the drive (8in-sssd: byte maps).
int firstBlockOf(const FakeHost& host, uint16_t drive, const std::string& name) {
  for (uint16_t i = 0; i < 64; ++i) {
    const std::vector<uint8_t> e = host.entry(drive, i);
    if (e[0] == 0 && std::string(e.begin() + 1, e.begin() + 12) == name && e[12] == 0) return e[16];
  }
  return -1;
}

// A create right after another file's close starts from that file's picture of the disk; a
// delete, an append or another drive in between must not let a file take a block in use, nor
// miss one given back.
TEST(ZebAllocation, ACreateSeesEveryBlockTakenOrFreedSinceTheLastFile) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  host.addZebDrive(1, testing::sssd8Format(), {}, false);
  const std::vector<uint8_t> three = patternBytes(3 * 1024, 1);
  writeWholeFile("A:ONE", three);
  writeWholeFile("A:TWO", three);
  EXPECT_EQ(firstBlockOf(host, 0, "ONE        "), 2);
  EXPECT_EQ(firstBlockOf(host, 0, "TWO        "), 5) << "after ONE's blocks";
  writeWholeFile("B:OTHER", three);
  EXPECT_EQ(firstBlockOf(host, 1, "OTHER      "), 2) << "B's own first free block";

  writeWholeFile("A:THREE", three);
  EXPECT_EQ(firstBlockOf(host, 0, "THREE      "), 8);
  ASSERT_EQ(fileDelete("A:ONE"), 0);
  writeWholeFile("A:FOUR", patternBytes(1024, 4));
  EXPECT_EQ(firstBlockOf(host, 0, "FOUR       "), 2) << "ONE's blocks are free again";

  // TWO grows into blocks 3 and 4; the next file must not take them.
  const FileHandle h = fileOpen("A:TWO", 1);
  ASSERT_EQ(h, zebWriterHandle);
  ASSERT_EQ(fileSeek(h, 0, 2), 3 * 1024);
  const std::vector<uint8_t> more = patternBytes(2 * 1024, 5);
  ASSERT_EQ(fileWrite(h, more.data(), static_cast<uint16_t>(more.size())), 2 * 1024);
  ASSERT_EQ(fileClose(h), 0);
  writeWholeFile("A:FIVE", three);
  EXPECT_EQ(firstBlockOf(host, 0, "FIVE       "), 11);
  std::vector<uint8_t> grown = three;
  grown.insert(grown.end(), more.begin(), more.end());
  EXPECT_EQ(readWholeFile("A:TWO"), grown);
  EXPECT_EQ(readWholeFile("A:FIVE"), three);
  EXPECT_EQ(readWholeFile("A:FOUR"), patternBytes(1024, 4));
  EXPECT_EQ(readWholeFile("B:OTHER"), three);
}

TEST(ZebLimits, AFullDiskLeavesWhatWasThereIntact) {
  for (const Format& format : formats) {
    FakeHost host;
    host.addZebDrive(0, format.geometry);
    const std::vector<uint8_t> keep = patternBytes(5000, 1);
    writeWholeFile("A:KEEP", keep);
    uint16_t before = 0, bytesPerSector = 0, total = 0;
    diskFreeSpace(1, before, bytesPerSector, total);

    const FileHandle h = fileCreate("A:HUGE", 0);
    ASSERT_EQ(h, zebWriterHandle);
    const std::vector<uint8_t> chunk = patternBytes(4096, 2);
    int32_t written = 0;
    for (int i = 0; i < 2000; ++i) {
      written = fileWrite(h, chunk.data(), 4096);
      if (written != 4096) break;
    }
    EXPECT_EQ(written, 0) << format.name;
    EXPECT_EQ(fileWrite(h, chunk.data(), 10), 0);
    EXPECT_EQ(fileClose(h), -5);
    EXPECT_EQ(readWholeFile("A:KEEP"), keep) << format.name;
    // What reached the disk is a consistent, shorter file; deleting it gives all space back.
    const std::vector<uint8_t> partial = readWholeFile("A:HUGE");
    for (std::size_t i = 0; i < partial.size(); ++i) ASSERT_EQ(partial[i], chunk[i % 4096]) << i;
    EXPECT_EQ(fileDelete("A:HUGE"), 0);
    uint16_t after = 0;
    diskFreeSpace(1, after, bytesPerSector, total);
    EXPECT_EQ(after, before) << format.name;
    EXPECT_FALSE(host.keysRanOut);
  }
}

TEST(ZebLimits, AFileWhoseLastBlockIsFullStillClosesOnAFullDisk) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  diskFreeSpace(1, available, bytesPerSector, total);
  ASSERT_EQ(available, 241);
  // 225 blocks leave 16: a file of one extent then fills the disk with no block to spare for
  // the empty block that would follow its data.
  writeWholeFile("A:FILLER", patternBytes(225 * 1024 - 1, 1));
  diskFreeSpace(1, available, bytesPerSector, total);
  ASSERT_EQ(available, 16);
  const std::vector<uint8_t> exact = patternBytes(16384, 7);
  writeWholeFile("A:EXACT", exact);
  EXPECT_EQ(readWholeFile("A:EXACT"), exact);
  EXPECT_EQ(sizeOf("A:EXACT"), 16384u);
}

// Writes A:FILLER over every free block of a medium of 1 KiB blocks (its last one partly), so
// that none is left; its bytes are returned.
std::vector<uint8_t> fillTheDisk() {
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  diskFreeSpace(1, available, bytesPerSector, total);
  std::vector<uint8_t> filler = patternBytes(available * 1024u - 1, 2);
  writeWholeFile("A:FILLER", filler);
  diskFreeSpace(1, available, bytesPerSector, total);
  EXPECT_EQ(available, 0);
  return filler;
}

TEST(ZebLimits, OnAFullDiskAFileStillGrowsWithinItsLastBlock) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  std::vector<uint8_t> log = patternBytes(1000, 1);
  writeWholeFile("A:LOG", log);
  const std::vector<uint8_t> filler = fillTheDisk();
  const std::vector<uint8_t> more = patternBytes(100, 3);

  // 20 bytes fit in the last block; then a cut back into the file and a write of one byte.
  ASSERT_EQ(fileOpen("A:LOG", 1), zebWriterHandle);
  fileSeek(zebWriterHandle, 0, 2);
  EXPECT_EQ(fileWrite(zebWriterHandle, more.data(), 20), 20);
  ASSERT_EQ(fileClose(zebWriterHandle), 0);
  log.insert(log.end(), more.begin(), more.begin() + 20);
  EXPECT_EQ(readWholeFile("A:LOG"), log);
  ASSERT_EQ(fileOpen("A:LOG", 2), zebWriterHandle);
  fileSeek(zebWriterHandle, 999, 0);
  EXPECT_EQ(fileWrite(zebWriterHandle, more.data(), 1), 1);
  ASSERT_EQ(fileClose(zebWriterHandle), 0);
  log.resize(999);
  log.push_back(more[0]);
  EXPECT_EQ(readWholeFile("A:LOG"), log);

  // 100 bytes do not fit: the file keeps the 24 that fill its last block, and the filler stays.
  ASSERT_EQ(fileOpen("A:LOG", 1), zebWriterHandle);
  fileSeek(zebWriterHandle, 0, 2);
  fileWrite(zebWriterHandle, more.data(), 100);
  EXPECT_EQ(fileClose(zebWriterHandle), -5);
  log.insert(log.end(), more.begin(), more.begin() + 24);
  EXPECT_EQ(readWholeFile("A:LOG"), log);
  EXPECT_EQ(readWholeFile("A:FILLER"), filler);
}

TEST(ZebLimits, OnAFullDiskAnOldFileThatFillsItsBlocksGrowsIntoItsEmptyLastOne) {
  // Files written by earlier versions that end on a block have an empty block after their data
  // (on an extent boundary in an entry of record count 0 of its own).
  for (const std::size_t size : {std::size_t{1024}, std::size_t{16384}}) {
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    std::vector<uint8_t> exact = patternBytes(size, 1);
    std::vector<uint16_t> blocks;
    for (uint16_t b = 0; b < size / 1024; ++b) {
      blocks.push_back(static_cast<uint16_t>(2 + b));
      host.putBlock(0, static_cast<uint16_t>(2 + b),
                    std::vector<uint8_t>(exact.begin() + b * 1024, exact.begin() + (b + 1) * 1024));
    }
    const uint16_t empty = static_cast<uint16_t>(2 + blocks.size());
    if (size == 16384) {
      host.putEntry(0, 0, testing::makeEntry(0, "EXACT      ", 0, 0, 128, blocks, false));
      host.putEntry(0, 1, testing::makeEntry(0, "EXACT      ", 1, 0, 0, {empty}, false));
    } else {
      blocks.push_back(empty);
      host.putEntry(0, 0, testing::makeEntry(0, "EXACT      ", 0, 0, 8, blocks, false));
    }
    ASSERT_EQ(sizeOf("A:EXACT"), size);
    fillTheDisk();
    const std::vector<uint8_t> more = patternBytes(5, 3);
    ASSERT_EQ(fileOpen("A:EXACT", 1), zebWriterHandle);
    fileSeek(zebWriterHandle, 0, 2);
    EXPECT_EQ(fileWrite(zebWriterHandle, more.data(), 5), 5);
    EXPECT_EQ(fileClose(zebWriterHandle), 0) << size;
    exact.insert(exact.end(), more.begin(), more.end());
    EXPECT_EQ(readWholeFile("A:EXACT"), exact) << size;
  }
}

// Index of the first directory entry of user 0 with that 11-character name.
uint16_t entryIndexOf(const FakeHost& host, const std::string& name11) {
  for (uint16_t i = 0; i < 64; ++i) {
    const std::vector<uint8_t> e = host.entry(0, i);
    if (e[0] == 0 && std::string(e.begin() + 1, e.begin() + 12) == name11) return i;
  }
  ADD_FAILURE() << name11 << " has no entry";
  return 0;
}

TEST(ZebLimits, OnAFullDiskADamagedMapNeverLetsAFileWriteOverABlockNotItsOwn) {
  // F1.TXT's last slot names a block that is not its own: one of OTHER.BIN's, or a directory
  // block. F1's real last block is put into OTHER's map, so the disk stays full.
  const struct {
    const char* what;
    bool directoryBlock;
  } cases[] = {{"another file's block", false}, {"a directory block", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    writeWholeFile("A:F1.TXT", patternBytes(2100, 1));
    writeWholeFile("A:OTHER.BIN", patternBytes(3000, 2));
    fillTheDisk();
    const uint16_t f1 = entryIndexOf(host, "F1      TXT");
    const uint16_t other = entryIndexOf(host, "OTHER   BIN");
    std::vector<uint8_t> f1Entry = host.entry(0, f1);
    std::vector<uint8_t> otherEntry = host.entry(0, other);
    const uint8_t victim = c.directoryBlock ? 1 : otherEntry[16];
    otherEntry[16 + 3] = f1Entry[16 + 2];
    f1Entry[16 + 2] = victim;
    host.putEntry(0, f1, f1Entry);
    host.putEntry(0, other, otherEntry);
    host.setMediaChanged(0);
    const std::vector<uint8_t> victimBefore = host.block(0, victim);

    ASSERT_EQ(fileOpen("A:F1.TXT", 1), zebWriterHandle);
    fileSeek(zebWriterHandle, 0, 2);
    const std::vector<uint8_t> more = patternBytes(100, 3);
    EXPECT_EQ(fileWrite(zebWriterHandle, more.data(), 100), 100);
    EXPECT_EQ(fileClose(zebWriterHandle), -5);  // as on a full disk
    EXPECT_EQ(host.block(0, victim), victimBefore);
    EXPECT_EQ(readWholeFile("A:OTHER.BIN"), patternBytes(3000, 2));
  }
}

TEST(ZebLimits, AFullDirectoryRefusesTheCreateAndKeepsTheFiles) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), "LABEL");
  int created = 0;
  for (;; ++created) {
    const std::string name = "A:F" + std::to_string(created);
    const FileHandle h = fileCreate(name.c_str(), 0);
    if (h != zebWriterHandle) {
      EXPECT_EQ(h, -5);
      break;
    }
    const std::vector<uint8_t> bytes = patternBytes(50, static_cast<uint32_t>(created));
    ASSERT_EQ(fileWrite(h, bytes.data(), 50), 50);
    ASSERT_EQ(fileClose(h), 0);
  }
  EXPECT_EQ(created, 64 - 16 - 1);  // stamp entries and the label take their places
  for (int i = 0; i < created; ++i) {
    EXPECT_EQ(readWholeFile("A:F" + std::to_string(i)), patternBytes(50, static_cast<uint32_t>(i)));
  }
  // A file that fills the last free entry exactly fits; one byte more needs a second entry and
  // is not kept.
  ASSERT_EQ(fileDelete("A:F0"), 0);
  const std::vector<uint8_t> big = patternBytes(16385, 5);
  FileHandle h = fileCreate("A:BIG", 0);
  ASSERT_EQ(h, zebWriterHandle);
  EXPECT_EQ(fileWrite(h, big.data(), 16384), 16384);
  EXPECT_EQ(fileClose(h), 0);
  EXPECT_EQ(readWholeFile("A:BIG"), std::vector<uint8_t>(big.begin(), big.begin() + 16384));
  h = fileCreate("A:BIG", 0);
  ASSERT_EQ(h, zebWriterHandle);
  EXPECT_EQ(fileWrite(h, big.data(), 16385), 16385);
  EXPECT_EQ(fileClose(h), -5);
  EXPECT_EQ(readWholeFile("A:BIG"), std::vector<uint8_t>(big.begin(), big.begin() + 16384));
  EXPECT_EQ(readWholeFile("A:F1"), patternBytes(50, 1));
}

TEST(ZebLimits, AFileEndsAtTheLastExtentTheEntryCanNumber) {
  // 640 blocks of 16 KiB: room for files beyond the 512 logical extents of 16 KiB (8 MiB) that
  // bytes 12 and 14 can number.
  const FakeGeometry geometry{512, 32, 640, 0, 16384, 512, 0};
  constexpr std::size_t limit = 512 * 16384;
  FakeHost host;
  host.addZebDrive(0, geometry);
  const std::vector<uint8_t> whole = patternBytes(limit, 1);
  writeWholeFile("A:WHOLE.BIN", whole, 16384);
  EXPECT_EQ(sizeOf("A:WHOLE.BIN"), limit);
  EXPECT_EQ(readWholeFile("A:WHOLE.BIN", 16384), whole);

  ASSERT_EQ(fileDelete("A:WHOLE.BIN"), 0);
  const FileHandle h = fileCreate("A:OVER.BIN", 0);
  ASSERT_EQ(h, zebWriterHandle);
  for (std::size_t done = 0; done + 16384 <= limit; done += 16384) {
    ASSERT_EQ(fileWrite(h, whole.data() + done, 16384), 16384) << done;
  }
  EXPECT_EQ(fileWrite(h, whole.data(), 1), 0);  // the byte after the last extent has no entry
  EXPECT_EQ(fileClose(h), -5);
  EXPECT_EQ(testing::searchNames("A:*.*"), (std::vector<std::string>{"OVER.BIN"}));
  EXPECT_EQ(readWholeFile("A:OVER.BIN", 16384), whole);  // every entry had filled before
}

TEST(ZebUsers, OtherUsersFilesAreInvisibleAndUntouched) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  shell.currentUser = 5;
  const FileHandle h = fileCreate("A:SHARED.TXT", 0);
  EXPECT_EQ(host.entry(0, 0)[0], 5);  // the new entry is the user's from the start
  const std::vector<uint8_t> theirs = patternBytes(300, 5);
  ASSERT_EQ(fileWrite(h, theirs.data(), 300), 300);
  shell.currentUser = 0;  // a user change before the close does not move the file
  ASSERT_EQ(fileClose(h), 0);
  EXPECT_EQ(fileOpen("A:SHARED.TXT", 0), -2);
  SearchRecord record;
  EXPECT_EQ(findFirst("A:*.*", 0, record), -2);
  EXPECT_EQ(fileDelete("A:SHARED.TXT"), -2);
  EXPECT_EQ(fileRename("A:SHARED.TXT", "A:OTHER.TXT"), 0);
  writeWholeFile("A:SHARED.TXT", patternBytes(2000, 0));
  EXPECT_EQ(fileDelete("A:SHARED.TXT"), 0);
  shell.currentUser = 5;
  EXPECT_EQ(readWholeFile("A:SHARED.TXT"), theirs);
}

TEST(ZebNameRefusal, NamesTheFormatCannotHoldAreRefusedBeforeAnythingIsWritten) {
  // Control and 8-bit bytes (8-bit letters would become attribute bits), and the separators.
  const char* const names[] = {"A:X\x7f", "A:\x01X", "A:F\377F", "A:LISTE.\xe6\xf8\xe5",
                               "A:X:Y",   "A:A=B",   "A:A,B",    "A:A[1]",
                               "A:A]",    "A:A|B",   "A:A<B",    "A:A>B"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    testing::writeWholeFile("A:GOOD.TXT", testing::patternBytes(10, 1));
    const std::vector<uint8_t> image = host.rawImage(0);
    EXPECT_EQ(fileCreate(name, 0), -2);
    EXPECT_EQ(fileRename("A:GOOD.TXT", name), -2);
    EXPECT_EQ(host.rawImage(0), image);
  }
}

}  // namespace
}  // namespace zebsh
