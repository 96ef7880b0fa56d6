/*
 * Makes images with makeImage and checks them against fixture images, computed sizes and bytes
 * spelled out by hand. makeImage answers with a message that is empty on success, so the refusal
 * tests search that text. Directory checks go through directoryOf, which reads by logical sector
 * and so sees entries in order whatever the skew; checks of the whole medium read the raw host
 * file instead.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/zeb/disk_image.h"
#include "platform/zeb/image_test_support.h"

namespace zebsh::platform {
namespace {

using testing::driveOn;
using testing::readFile;
using testing::writeFile;

// The stamp the fixture images carry on their labels (day 45E1h, 06:13).
constexpr ZebStamp fixtureStamp{0x45E1, 0x06, 0x13};

// The directory of an image as the file system sees it: its blocks read through the drive.
std::string directoryOf(const std::string& file, const std::string& format) {
  ZebDriveOptions options = driveOn(file, format);
  // The fixture images are read through here too, and must not be changed by a test.
  options.readOnly = true;
  ZebDiskImage image(options);
  EXPECT_EQ(image.mount(), "");
  EXPECT_EQ(image.select(), 0);
  const ZebGeometry& g = image.geometry();
  const uint32_t sectors = uint32_t{g.directoryBlocks()} * g.sectorsPerBlock();
  std::string directory(sectors * g.sectorSize, '\0');
  for (uint32_t i = 0; i < sectors; ++i) {
    auto* into = reinterpret_cast<uint8_t*>(directory.data()) + i * g.sectorSize;
    // Reading one sector at a time lets the directory run on into the next track: with 26 sectors
    // per track, i = 27 is sector 1 of the track after the first directory track.
    const auto track = static_cast<uint16_t>(g.reservedTracks + i / g.sectorsPerTrack);
    EXPECT_EQ(image.read(track, static_cast<uint16_t>(i % g.sectorsPerTrack), 1, into), statusOk);
  }
  return directory;
}

class MakeImageTest : public testing::ImageDirectoryTest {};

TEST_F(MakeImageTest, LaysOutTheDirectoryAsTheFixtureImagesDo) {
  struct Case {
    const char* format;
    const char* fixture;
    const char* label;
    std::size_t firstFreeRecord;  // records from here on hold no file in the fixture
  };
  for (const Case& c :
       {Case{"8in-sssd", "8in-sssd.img", "fixture", 4}, Case{"hd-4m", "hd-4m.img", "HardDisk", 3}}) {
    SCOPED_TRACE(c.format);
    const std::string made = path(std::string(c.format) + ".img");
    // The fixed stamp makes the label entry comparable byte for byte with the fixture's.
    ASSERT_EQ(makeImage(made, *findFormat(c.format), c.label, false, fixtureStamp), "");
    const std::string ours = directoryOf(made, c.format);
    const std::string theirs = directoryOf(std::string(ZEBSH_FIXTURE_DIR) + "/zeb/" + c.fixture, c.format);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(ours.substr(0, 32), theirs.substr(0, 32));  // the label entry
    // Record 0 of the fixture also holds files; its stamp entry's label slot is still fresh.
    EXPECT_EQ(ours.substr(0x60, 11), theirs.substr(0x60, 11));
    EXPECT_EQ(ours.substr(c.firstFreeRecord * 128), theirs.substr(c.firstFreeRecord * 128));
    // 0x1E0 is 3 * 128 + 0x60, the last entry of record 3. For 8in-sssd the comparison above
    // starts only at record 4, so this checks that record 3 has its stamp entry as well.
    EXPECT_EQ(ours[0x1E0], 0x21);
  }
}

TEST_F(MakeImageTest, WritesTheWholeMedium) {
  struct Case {
    const char* format;
    std::size_t bytes;
  };
  // tracks x sectors x sector bytes, the offset in front included.
  for (const Case& c : {Case{"8in-sssd", 77 * 26 * 128}, Case{"hd-4m", 256 * 32 * 512},
                        Case{"5in-dd", 80 * 9 * 512}, Case{"hd-4m-128", 255 * 128 * 128}}) {
    SCOPED_TRACE(c.format);
    const std::string made = path(std::string(c.format) + ".img");
    ASSERT_EQ(makeImage(made, *findFormat(c.format), "", true), "");
    // Without label or stamps the whole medium is freshly formatted.
    EXPECT_EQ(readFile(made), std::string(c.bytes, '\xE5'));
  }
  ZebGeometry behind = *findFormat("8in-sssd");
  // The offset adds to the file's length: 512 + 256256 = 256768 bytes.
  behind.offset = 512;
  ASSERT_EQ(makeImage(path("behind.img"), behind, "", true), "");
  EXPECT_EQ(readFile(path("behind.img")).size(), 512u + 77 * 26 * 128);
}

TEST_F(MakeImageTest, StampsAndLabelAreOptional) {
  const std::string stamped = path("stamped.img");
  ASSERT_EQ(makeImage(stamped, *findFormat("5in-dd"), "", false), "");
  const std::string directory = directoryOf(stamped, "5in-dd");
  for (std::size_t entry = 0; entry < directory.size(); entry += 32) {
    // A 128-byte record holds four entries, and the last one, at 0x60, is the stamp entry: offsets
    // 96, 224, 352 and so on start with 0x21, while the other entries stay free.
    const char want = entry % 128 == 0x60 ? '\x21' : '\xE5';
    ASSERT_EQ(directory[entry], want) << entry;
  }
  EXPECT_EQ(directory.substr(0x61, 31), std::string(31, '\xE5'));

  const std::string labelled = path("labelled.img");
  ASSERT_EQ(makeImage(labelled, *findFormat("8in-sssd"), "my.dsk", true, fixtureStamp), "");
  const std::string label = directoryOf(labelled, "8in-sssd").substr(0, 32);
  // The name is upper-cased and padded to 8 + 3 characters. The day 0x45E1 is stored low byte
  // first, followed by hour and minute, and the same stamp appears twice. The zeros are added as a
  // counted string because a NUL inside the literal would end it early.
  const std::string want =
      std::string("\x20MY      DSK\x01") + std::string(11, '\0') + "\xE1\x45\x06\x13\xE1\x45\x06\x13";
  EXPECT_EQ(label, want);
}

TEST_F(MakeImageTest, RefusesToOverwriteAndBadInput) {
  const std::string existing = path("existing.img");
  writeFile(existing, "keep me");
  EXPECT_NE(makeImage(existing, *findFormat("8in-sssd"), "", false).find("already exists"),
            std::string::npos);
  EXPECT_EQ(readFile(existing), "keep me");

  ZebGeometry bad = *findFormat("8in-sssd");
  // 1000 is not a multiple of the 128-byte sector.
  bad.blockSize = 1000;
  const std::string never = path("never.img");
  EXPECT_NE(makeImage(never, bad, "", false).find("block size"), std::string::npos);
  // In turn: a name over 8 characters without and with an extension, an extension over 3, a space,
  // a wildcard, and an extension without a name.
  for (const char* label : {"TWELVE_CHARS", "NINECHARS.X", "NAME.LONG", "A B", "A*", ".EXT"}) {
    SCOPED_TRACE(label);
    EXPECT_NE(makeImage(never, *findFormat("8in-sssd"), label, false).find("bad label"), std::string::npos);
  }
  // All the refused calls share this path, so a file left behind by any of them would show here.
  EXPECT_FALSE(std::filesystem::exists(never));
  // The parent directory does not exist; only that some message comes back is checked, not its
  // wording.
  EXPECT_NE(makeImage(path("no/such/dir.img"), *findFormat("8in-sssd"), "", false), "");
}

}  // namespace
}  // namespace zebsh::platform
