/*
 * Tests how a raw disk directory is read and judged against a geometry, without any image file.
 * Directories are put together in memory from 32-byte entries and handed to examineDirectory,
 * whose reading holds the findings, the stamps, the blocks named and, on request, a summary of
 * each file. Two judgements are kept apart throughout: whether there are findings at all, and
 * whether they speak against the geometry, which fitsGeometry answers.
 */
#include "platform/zeb/directory_check.h"

#include <gtest/gtest.h>

#include "platform/zeb/image_test_support.h"

namespace zebsh::platform {
namespace {

using testing::fileEntry;
using Entries = std::vector<std::vector<uint8_t>>;

// A directory of the format: the entries from the first place on, the rest free.
std::vector<uint8_t> directoryOf(const ZebGeometry& g, const Entries& entries) {
  // E5h in an entry's first byte marks it free, so the fill makes every place not copied over an
  // empty one. For 8in-sssd this is 2 * 1024 bytes: 64 entries in 16 records.
  std::vector<uint8_t> directory(std::size_t{g.directoryBlocks()} * g.blockSize, 0xE5);
  for (std::size_t i = 0; i < entries.size(); ++i)
    std::copy(entries[i].begin(), entries[i].end(), directory.begin() + 32 * i);
  return directory;
}

// The entry is taken by value, so one good entry can serve as the base of several damaged ones.
std::vector<uint8_t> with(std::vector<uint8_t> entry, std::size_t at, uint8_t value) {
  entry[at] = value;
  return entry;
}

// Consecutive block numbers: run(2, 16) gives 2 to 17, a full map of 16 byte-sized numbers.
std::vector<uint16_t> run(uint16_t first, uint16_t count) {
  std::vector<uint16_t> blocks;
  for (uint16_t i = 0; i < count; ++i) blocks.push_back(static_cast<uint16_t>(first + i));
  return blocks;
}

// One entry here maps 16 * 1 KiB, a single extent of 128 records. On hd-4m it maps 8 * 4 KiB, two
// extents, so extents 0 and 1 there belong to the same entry.
const ZebGeometry& sssd() { return *findFormat("8in-sssd"); }  // 1 KiB blocks 2-242, byte maps, mask 0
const ZebGeometry& hd() { return *findFormat("hd-4m"); }       // 4 KiB blocks 8-1023, word maps, mask 1

TEST(DirectoryCheck, EachFaultIsFoundAndNamesItsEntryAndFile) {
  const auto& g = sssd();
  const auto a = fileEntry(g, "A       TXT", 0, 8, {2});
  struct Case {
    const char* what;
    const ZebGeometry& geometry;
    Entries entries;
    std::string says;  // empty: consistent
  };
  // Each faulty directory has exactly one fault. Some limits: 17 records of 128 bytes need 3
  // blocks of 1 KiB, so 4 are too many, while 16 records with 3 blocks pass because the file ends
  // on a block boundary. Extent 16 would start at 256 KiB, past the 243 blocks of the medium.
  // Extent bytes 21h and 01h fail both layouts: the standard one keeps byte 12 below 32, the other
  // has no high part.
  const Case cases[] = {
      {"a file of two entries",
       g,
       {fileEntry(g, "A       TXT", 0, 128, run(2, 16)), fileEntry(g, "A       TXT", 1, 8, {18})},
       ""},
      {"the old writer's empty block after a file ending on a block",
       g,
       {fileEntry(g, "A       TXT", 0, 16, run(2, 3))},
       ""},
      {"its empty entry on an extent boundary",
       g,
       {fileEntry(g, "A       TXT", 0, 128, run(2, 16)), fileEntry(g, "A       TXT", 1, 0, {18})},
       ""},
      {"users 16 to 31 and a label",
       g,
       {with(a, 0, 31), with(fileEntry(g, "WORK       ", 0, 0, {}), 0, 0x20)},
       ""},
      {"more blocks than the records need",
       g,
       {fileEntry(g, "A       TXT", 0, 17, run(2, 4))},
       "entry 0 (A.TXT, user 0): holds 4 blocks, its 17 records need 3"},
      {"a block of the directory",
       g,
       {fileEntry(g, "A       TXT", 0, 8, {1})},
       "entry 0 (A.TXT, user 0): names block 1, which holds the directory"},
      {"a block past the medium",
       g,
       {fileEntry(g, "A       TXT", 0, 8, {243})},
       "names block 243, past the medium's last block 242"},
      {"a block named twice",
       g,
       {a, fileEntry(g, "B       TXT", 0, 8, {2})},
       "entry 1 (B.TXT, user 0): block 2 is also named by entry 0 (A.TXT, user 0)"},
      {"a record count over 128", g, {with(a, 15, 129)}, "record count 129 is over 128"},
      {"a byte count over 128", g, {with(a, 13, 200)}, "byte count 200 is over 128"},
      {"two entries of one extent",
       g,
       {a, fileEntry(g, "A       TXT", 0, 8, {3})},
       "entry 1 (A.TXT, user 0) and entry 0 (A.TXT, user 0) hold the same extent group 0"},
      {"two extents of one entry's group",
       hd(),
       {fileEntry(hd(), "A       TXT", 0, 128, run(8, 4)), fileEntry(hd(), "A       TXT", 1, 8, {12})},
       "hold the same extent group 0"},
      {"a user byte of no kind", g, {with(a, 0, 0x40)}, "entry 0: user byte 40h is no file's (0 to 31)"},
      {"name bytes that are no name", g, {with(a, 3, 0x05)}, "entry 0: its name bytes are no file name"},
      {"an extent past the medium's end",
       g,
       {fileEntry(g, "A       TXT", 16, 8, {2})},
       "extent 16 lies past the end of the medium"},
      {"extent bytes of neither layout",
       hd(),
       {fileEntry(hd(), "A       TXT", 33, 8, {8}, 1)},
       "extent bytes 21h and 01h fit neither layout"},
      {"a stamp entry out of its place",
       g,
       {with(a, 0, 0x21)},
       "entry 0: a stamp entry outside the fourth place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DirectoryReading reading = examineDirectory(directoryOf(c.geometry, c.entries), c.geometry);
    if (c.says.empty()) {
      // The text after << is evaluated only when the expectation fails, so front() is not called
      // on an empty list.
      EXPECT_TRUE(reading.findings.empty()) << reading.findings.front().text;
      EXPECT_TRUE(reading.fitsGeometry());
    } else {
      // This must stop the test, since front() below needs a finding. Asking for exactly one also
      // shows that a fault does not set off further findings.
      ASSERT_EQ(reading.findings.size(), 1u);
      EXPECT_NE(reading.findings.front().text.find(c.says), std::string::npos)
          << reading.findings.front().text;
      EXPECT_FALSE(reading.fitsGeometry());
    }
  }
}

// Recognition needs this distinction: a disk with such damage must still be recognised by its
// format.
TEST(DirectoryCheck, DifferentAttributesAreDamageButSayNothingOfTheGeometry) {
  const auto& g = sssd();
  const auto second = fileEntry(g, "A       TXT", 1, 8, {18});
  // Byte 9 is the first letter of the file type. Setting its top bit changes an attribute but not
  // the name, so both entries still belong to A.TXT, and extents and blocks agree.
  const DirectoryReading reading = examineDirectory(
      directoryOf(g, {fileEntry(g, "A       TXT", 0, 128, run(2, 16)), with(second, 9, 'T' | 0x80)}), g);
  ASSERT_EQ(reading.findings.size(), 1u);
  EXPECT_NE(reading.findings.front().text.find(
                "entry 1 (A.TXT, user 0) and entry 0 of the file have different attributes"),
            std::string::npos);
  EXPECT_TRUE(reading.fitsGeometry());
}

TEST(DirectoryCheck, BothExtentLayoutsReadAlike) {
  // 600,000 bytes on hd-4m: 19 entries of two logical extents; the last holds extent 36 with
  // 80 records, the last of them 64 bytes long.
  const auto& g = hd();
  for (const bool standard : {true, false}) {
    SCOPED_TRACE(standard ? "standard layout" : "whole number in byte 12");
    Entries entries;
    for (uint16_t k = 0; k < 19; ++k) {
      // A full entry carries the number of the second of its two extents: 1, 3, up to 35. The last
      // entry stops within its first extent, 36.
      const auto extent = static_cast<uint8_t>(k == 18 ? 36 : 2 * k + 1);
      // Extent 35 is stored as 3 and 1 in the standard layout (32 + 3), and as 35 and 0 in the
      // other.
      const uint8_t low = standard ? extent % 32 : extent, high = standard ? extent / 32 : 0;
      auto entry = fileEntry(g, "BIG     DAT", low, k == 18 ? 80 : 128,
                             run(static_cast<uint16_t>(8 + 8 * k), k == 18 ? 3 : 8), high);
      // Every entry gets the byte count, but only the last one's may shorten the file: 18 * 32768
      // + 79 * 128 + 64 = 600000.
      entry[13] = 64;
      EXPECT_EQ(entryExtent(entry.data()), extent);
      entries.push_back(entry);
    }
    // The summaries by file are asked for here because the size and entry count below come from
    // them.
    const DirectoryReading reading = examineDirectory(directoryOf(g, entries), g, FileSummaries::made);
    EXPECT_TRUE(reading.findings.empty()) << reading.findings.front().text;
    ASSERT_EQ(reading.files.size(), 1u);
    EXPECT_EQ(reading.files.begin()->second.bytes, 600000u);
    EXPECT_EQ(reading.files.begin()->second.entries, 19u);
    // Eighteen full entries name 8 blocks each, and the last one's 80 records fill 2.5 blocks and
    // so take 3: 147 in all.
    EXPECT_EQ(reading.blocks.size(), 18u * 8 + 3);
  }
}

TEST(DirectoryCheck, StampsCountOnlyInEveryRecord) {
  const auto& g = sssd();
  std::vector<uint8_t> directory = directoryOf(g, {});
  // A record holds four entries of 32 bytes, so offset 96 is the fourth place, the one where a
  // stamp entry is allowed.
  for (std::size_t record = 0; record < directory.size(); record += 128) directory[record + 96] = 0x21;
  EXPECT_TRUE(examineDirectory(directory, g).stamps);
  EXPECT_TRUE(examineDirectory(directory, g).findings.empty());
  // Freeing the stamp entry of the first record leaves 15 of 16. Stamps then count as absent, and
  // the incomplete set is itself a finding.
  directory[96] = 0xE5;
  const DirectoryReading partly = examineDirectory(directory, g);
  EXPECT_FALSE(partly.stamps);
  ASSERT_EQ(partly.findings.size(), 1u);
  EXPECT_NE(partly.findings.front().text.find("stamp entries in 15 of the 16 directory records"),
            std::string::npos);
}

}  // namespace
}  // namespace zebsh::platform
