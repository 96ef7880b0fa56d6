/*
 * Checks the arithmetic that turns a disk's basic measures into block and entry limits, shifts,
 * masks and allocation bits, and then the sector order, host transfers and parameter record built
 * on them. Geometries are plain values: the tests copy a named format or fill in the fields, and
 * expect validate to return an empty string before the derived figures count. The skew table feeds
 * the transfer planner, which maps a track, sector and count to byte runs in the image file.
 */
#include "platform/zeb/geometry.h"

#include <gtest/gtest.h>

#include "host/native_services.h"
#include "platform/zeb/image_test_support.h"
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {
namespace {

// Both shifts count from 128 bytes: block shift 3 is 1 KiB, sector shift 2 is 512 bytes. The
// allocation has one bit per directory block from the top down: on hd-4m 1024 entries of 32 bytes
// fill eight 4 KiB blocks, hence 0xFF00.
struct Derived {
  const char* format;
  uint16_t highestBlock;
  uint16_t highestEntry;
  bool wide;
  // One less than the number of 16 KiB extents an entry's block map covers. 5in-dd maps 16 blocks
  // of 2 KiB, giving 1; word maps hold 8, so hd-4m-128 gets 0 with the same block size.
  uint8_t extentMask;
  uint8_t blockShift;
  uint8_t sectorShift;
  uint16_t directoryAllocation;
};

TEST(ZebGeometry, NamedFormatsDeriveTheirFigures) {
  const Derived table[] = {
      // 75 tracks x 26 x 128 = 243.75 KiB: whole blocks only.
      {"8in-sssd", 242, 63, false, 0, 3, 0, 0xC000},
      {"hd-4m", 1023, 1023, true, 1, 5, 2, 0xFF00},
      // 78 x 9 x 512 = 175.5 blocks of 2 KiB.
      {"5in-dd", 174, 127, false, 1, 4, 2, 0xC000},
      // 255 x 128 x 128 bytes = 2040 blocks of 2 KiB; word maps of 8 blocks hold one extent.
      {"hd-4m-128", 2039, 1023, true, 0, 4, 0, 0xFFFF},
      // 39 x 8 x 512 = 156 blocks of 1 KiB.
      {"5in-ss-160k", 155, 63, false, 0, 3, 2, 0xC000},
      // 158 x 9 x 512 = 355.5 blocks of 2 KiB: word maps just past 255.
      {"3in-dd-720k", 354, 255, true, 0, 4, 2, 0xF000},
      {"hd-8m-128", 2041, 1023, true, 1, 5, 0, 0xFF00},
  };
  for (const Derived& want : table) {
    SCOPED_TRACE(want.format);
    const ZebGeometry* g = findFormat(want.format);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->validate(), "");
    EXPECT_EQ(g->highestBlock(), want.highestBlock);
    EXPECT_EQ(g->highestEntry(), want.highestEntry);
    EXPECT_EQ(g->wideBlockMap(), want.wide);
    EXPECT_EQ(g->extentMask(), want.extentMask);
    EXPECT_EQ(g->blockShift(), want.blockShift);
    EXPECT_EQ(g->sectorShift(), want.sectorShift);
    EXPECT_EQ(g->directoryAllocation(), want.directoryAllocation);
  }
  // A whole image names its format by its size alone.
  for (const ZebGeometry& a : knownFormats()) {
    EXPECT_EQ(a.validate(), "") << a.name;
    for (const ZebGeometry& b : knownFormats()) {
      if (&a != &b) {
        EXPECT_NE(a.geometryBytes(), b.geometryBytes()) << a.name << " " << b.name;
      }
    }
  }
  // Names are matched with their case, and an unknown one gives a null pointer.
  EXPECT_EQ(findFormat("8IN-SSSD"), nullptr);
}

TEST(ZebGeometry, CustomGeometriesFollowTheSameRules) {
  ZebGeometry small;  // 39 x 16 x 256 bytes in 2 KiB blocks: 78 blocks, byte maps
  small.sectorSize = 256;
  small.sectorsPerTrack = 16;
  small.tracks = 40;
  small.reservedTracks = 1;
  small.blockSize = 2048;
  small.directoryEntries = 64;
  small.skew = 0;
  ASSERT_EQ(small.validate(), "");
  EXPECT_EQ(small.highestBlock(), 77);
  EXPECT_FALSE(small.wideBlockMap());
  EXPECT_EQ(small.extentMask(), 1);
  EXPECT_EQ(small.directoryAllocation(), 0x8000);

  ZebGeometry wide = small;  // 720 blocks of 2 KiB: word maps, eight blocks per entry
  wide.sectorSize = 512;
  wide.sectorsPerTrack = 18;
  wide.tracks = 160;
  wide.reservedTracks = 0;
  wide.directoryEntries = 256;
  ASSERT_EQ(wide.validate(), "");
  EXPECT_EQ(wide.highestBlock(), 719);
  EXPECT_TRUE(wide.wideBlockMap());
  EXPECT_EQ(wide.extentMask(), 0);
  EXPECT_EQ(wide.directoryAllocation(), 0xF000);

  ZebGeometry full = *findFormat("8in-sssd");  // 256 blocks of 1 KiB: highest 255, still byte maps
  // After two reserved tracks, 79 * 26 * 128 / 1024 = 256.75, so 256 whole blocks; number 255
  // still fits a map byte.
  full.tracks = 81;
  ASSERT_EQ(full.validate(), "");
  EXPECT_EQ(full.highestBlock(), 255);
  EXPECT_FALSE(full.wideBlockMap());
  EXPECT_EQ(full.extentMask(), 0);

  ZebGeometry sixteen = wide;  // a directory of all 16 blocks the allocation bytes can mark
  sixteen.directoryEntries = 1024;
  ASSERT_EQ(sixteen.validate(), "");
  EXPECT_EQ(sixteen.directoryAllocation(), 0xFFFF);
}

TEST(ZebGeometry, ValidateRefusesUnusableGeometries) {
  struct Case {
    const char* what;
    void (*change)(ZebGeometry&);
    const char* message;
  };
  // With 1 KiB blocks 48 entries fill 1.5 blocks and 544 fill 17. Three tracks leave one for data,
  // just 3 blocks, which 96 entries use up. 82 tracks give 260 blocks.
  const Case cases[] = {
      {"sector not a power of two", [](ZebGeometry& g) { g.sectorSize = 384; }, "sector size"},
      {"sector below 128", [](ZebGeometry& g) { g.sectorSize = 64; }, "sector size"},
      {"sector larger than block", [](ZebGeometry& g) { g.sectorSize = 2048; }, "larger than a block"},
      {"block below 1 KiB", [](ZebGeometry& g) { g.blockSize = 512; }, "block size"},
      {"block above 16 KiB", [](ZebGeometry& g) { g.blockSize = 32768; }, "block size"},
      {"block not a power of two", [](ZebGeometry& g) { g.blockSize = 3072; }, "block size"},
      {"no sectors", [](ZebGeometry& g) { g.sectorsPerTrack = 0; }, "sectors per track"},
      {"too many sectors", [](ZebGeometry& g) { g.sectorsPerTrack = 256; }, "sectors per track"},
      {"skew too large", [](ZebGeometry& g) { g.skew = 26; }, "skew"},
      {"all tracks reserved", [](ZebGeometry& g) { g.reservedTracks = 77; }, "reserved"},
      {"no entries", [](ZebGeometry& g) { g.directoryEntries = 0; }, "directory entry"},
      {"partial directory block", [](ZebGeometry& g) { g.directoryEntries = 48; }, "whole number of blocks"},
      {"directory over 16 blocks", [](ZebGeometry& g) { g.directoryEntries = 544; }, "16 blocks"},
      {"directory fills the medium", [](ZebGeometry& g) { g.tracks = 3, g.directoryEntries = 96; },
       "no room"},
      {"1 KiB blocks, more than 256", [](ZebGeometry& g) { g.tracks = 82; }, "at most 256 blocks"},
      {"offset too large", [](ZebGeometry& g) { g.offset = uint64_t{1} << 40; }, "offset"},
      {"more than 16000 blocks",
       [](ZebGeometry& g) {
         // Each track holds 8 blocks, so 2001 tracks make 16008, while 2000 would make exactly
         // 16000.
         g.sectorSize = 512, g.sectorsPerTrack = 64, g.tracks = 2001, g.blockSize = 4096,
         g.reservedTracks = 0, g.directoryEntries = 128;
       },
       "16000"},
      {"sector index beyond 16 bits",
       [](ZebGeometry& g) {
         // These are 131200 sectors but only 1025 blocks of 16 KiB, so the block limit is not what
         // refuses them.
         g.sectorsPerTrack = 128, g.tracks = 1025, g.blockSize = 16384, g.reservedTracks = 0,
         g.directoryEntries = 512;
       },
       "16 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh valid copy, so the refusal comes from its own change alone.
    ZebGeometry g = *findFormat("8in-sssd");
    c.change(g);
    EXPECT_NE(g.validate().find(c.message), std::string::npos) << g.validate();
  }
}

TEST(ZebGeometry, SkewPlacesLogicalSectorsOnFreePhysicalPlaces) {
  // The table is indexed by logical sector from 0 but holds physical sector numbers from 1.
  const std::vector<uint8_t> sssd = findFormat("8in-sssd")->skewTable();
  ASSERT_EQ(sssd.size(), 26u);
  for (std::size_t i = 0; i < sssd.size(); ++i) EXPECT_EQ(sssd[i], platform::testing::sssdOrder()[i]) << i;

  ZebGeometry g = *findFormat("5in-dd");  // no skew
  EXPECT_EQ(g.skewTable(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  g.sectorsPerTrack = 8;  // factor 2 meets its own places after four sectors and moves on
  g.skew = 2;
  // After place 7 the step wraps to 1, which is taken, so the next free place, 2, starts the
  // second pass.
  EXPECT_EQ(g.skewTable(), (std::vector<uint8_t>{1, 3, 5, 7, 2, 4, 6, 8}));
}

TEST(ZebGeometry, TransfersMergeContiguousSectorsOnly) {
  const ZebGeometry& hd = *findFormat("hd-4m");
  // An unskewed block running over a track end is one host transfer.
  const std::vector<SectorRun> plain = planTransfer(hd, hd.skewTable(), 3, 28, 8);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].fileOffset, (3u * 32 + 28) * 512);
  EXPECT_EQ(plain[0].bytes, 8u * 512);

  // Without skew the whole request is one run, across track ends too.
  EXPECT_TRUE(transferSkew(hd).empty());
  // The empty table stands for no translation. The 70 sectors are 4 of track 3, all of tracks 4
  // and 5, and 2 of track 6.
  const std::vector<SectorRun> whole = planTransfer(hd, transferSkew(hd), 3, 28, 70);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].fileOffset, (3u * 32 + 28) * 512);
  EXPECT_EQ(whole[0].bytes, 70u * 512);

  const ZebGeometry& sssd = *findFormat("8in-sssd");
  EXPECT_EQ(transferSkew(sssd), sssd.skewTable());
  // Skew 6 separates logically adjacent sectors on the medium, so none can be merged.
  const std::vector<SectorRun> skewed = planTransfer(sssd, sssd.skewTable(), 2, 0, 8);
  ASSERT_EQ(skewed.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(skewed[i].fileOffset,
              platform::testing::sectorOffset(sssd, platform::testing::sssdOrder(), 2, int(i)));
    // Buffer offsets keep the logical order wherever the sector lies in the file.
    EXPECT_EQ(skewed[i].bufferOffset, i * 128);
  }

  // Sectors 24 and 25 of track 76 end the medium. A start sector of 26 is refused even on track 0,
  // rather than carried over into track 1.
  EXPECT_TRUE(requestFits(sssd, 76, 24, 2));
  EXPECT_FALSE(requestFits(sssd, 76, 25, 2));
  EXPECT_FALSE(requestFits(sssd, 77, 0, 1));
  EXPECT_FALSE(requestFits(sssd, 0, 26, 1));
}

TEST(ZebGeometry, DriveParametersCarryTheDerivedFigures) {
  // Words are stored low byte first, so 1023 is 0xFF, 0x03, but the allocation bytes go high byte
  // first. The array starts uninitialised, so the fill has to write all 16 bytes for the
  // comparison to hold.
  uint8_t record[host::driveParametersSize];
  findFormat("hd-4m")->fillDriveParameters(record);
  // Word 11 is the size of the host's directory check vector: 1024 entries / 4.
  const uint8_t want[host::driveParametersSize] = {32,   0,    5,    31,   1, 0xFF, 0x03, 0xFF,
                                                   0x03, 0xFF, 0x00, 0x00, 1, 0,    0,    2};
  EXPECT_EQ(std::vector<uint8_t>(record, record + 16), std::vector<uint8_t>(want, want + 16));
  findFormat("8in-sssd")->fillDriveParameters(record);
  EXPECT_EQ(record[host::dpHighestBlock], 242);
  EXPECT_EQ(record[host::dpCheckSize], 16);
  EXPECT_EQ(record[host::dpDirAlloc0], 0xC0);
  EXPECT_EQ(record[host::dpReservedTracks], 2);
}

}  // namespace
}  // namespace zebsh::platform
