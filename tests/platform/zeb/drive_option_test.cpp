/*
 * Checks how the text of one drive setting, such as B=path,ro,format=hd-4m, becomes a drive
 * letter, an image path, a geometry and a list of sector faults. The parser returns an empty
 * string on success and a message otherwise, so the tests assert the empty message before they
 * read the outputs. Refused text must leave both outputs as they were.
 */
#include "platform/zeb/drive_option.h"

#include <gtest/gtest.h>

namespace zebsh::platform {
namespace {

TEST(ZebDriveOption, NamesImageFormatAndReadOnly) {
  char letter = '?';
  ZebDriveOptions options;
  ASSERT_EQ(parseZebDriveOption("b=/data/disk one.img", letter, options), "");
  EXPECT_EQ(letter, 'B');
  EXPECT_EQ(options.imagePath, "/data/disk one.img");
  EXPECT_EQ(options.geometry.name, "8in-sssd");  // the default medium
  EXPECT_FALSE(options.readOnly);
  EXPECT_TRUE(options.faults.empty());

  ASSERT_EQ(parseZebDriveOption("Z=hd.img,ro,format=hd-4m", letter, options), "");
  EXPECT_EQ(letter, 'Z');
  EXPECT_EQ(options.geometry.name, "hd-4m");
  EXPECT_EQ(options.geometry.highestBlock(), 1023);
  EXPECT_TRUE(options.readOnly);
}

TEST(ZebDriveOption, GeometryOptionsChangeTheFormatWhereverItStands) {
  char letter = '?';
  ZebDriveOptions options;
  // tracks=40 stands before the format and still wins, so the format has to act as the base with
  // the single settings laid over it.
  ASSERT_EQ(parseZebDriveOption("C=x.img,tracks=40,offset=4096,format=5in-dd,skew=3", letter, options), "");
  const ZebGeometry& g = options.geometry;
  EXPECT_EQ(g.name, "custom");
  EXPECT_EQ(g.tracks, 40);
  EXPECT_EQ(g.offset, 4096u);
  EXPECT_EQ(g.skew, 3);
  EXPECT_EQ(g.sectorSize, 512);  // the rest from 5in-dd
  // 5in-dd keeps its two reserved tracks, leaving 38: 175104 bytes are 85.5 blocks, the half is
  // dropped and the highest is 84.
  EXPECT_EQ(g.highestBlock(), 38 * 9 * 512 / 2048 - 1);

  ASSERT_EQ(
      parseZebDriveOption("D=own.img,sector=256,spt=16,tracks=80,reserved=1,block=2048,entries=128,skew=0",
                          letter, options),
      "");
  EXPECT_EQ(options.geometry.highestBlock(), 79 * 16 * 256 / 2048 - 1);
  EXPECT_EQ(options.geometry.directoryAllocation(), 0xC000);
}

TEST(ZebDriveOption, FaultsGiveSectorStatusDirectionAndAttempts) {
  char letter = '?';
  ZebDriveOptions options;
  // Track and sector are decimal and count from 0; the status is hexadecimal, with or without an
  // h. The attempts may follow the status directly, as in 5:1:40:2.
  ASSERT_EQ(parseZebDriveOption("A=f.img,fault=2:3:10,fault=4:0:04h:w:3,fault=76:25:80:rw,fault=5:1:40:2",
                                letter, options),
            "");
  ASSERT_EQ(options.faults.size(), 4u);
  struct Want {
    uint16_t track, sector;
    uint8_t status;
    bool onWrite;
    int attempts;
    bool bothWays;
  };
  // Without a direction the fault is for reads, and an omitted count is kept as -1. For rw only
  // bothWays is set, so onWrite alone does not tell whether writes are affected.
  const Want want[] = {{2, 3, 0x10, false, -1, false},
                       {4, 0, 0x04, true, 3, false},
                       {76, 25, 0x80, false, -1, true},
                       {5, 1, 0x40, false, 2, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SectorFault& f = options.faults[i];
    EXPECT_EQ(f.track, want[i].track);
    EXPECT_EQ(f.sector, want[i].sector);
    EXPECT_EQ(f.status, want[i].status);
    EXPECT_EQ(f.onWrite, want[i].onWrite);
    EXPECT_EQ(f.attempts, want[i].attempts);
    EXPECT_EQ(f.bothWays, want[i].bothWays);
  }
}

TEST(ZebDriveOption, BadValuesAreRefusedWithAMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // 70000 does not fit 16 bits, and status 100 is hexadecimal and so too large for a byte. The
  // last two faults are well formed but lie just past the default medium, which ends at track 76,
  // sector 25.
  const Case cases[] = {
      {"", "drive letter"},
      {"A", "drive letter"},
      {"1=x.img", "drive letter"},
      {"A:x.img", "drive letter"},
      {"A=", "drive letter"},
      {"A=,ro", "no image"},
      {"A=x,format=nope", "unknown format"},
      {"A=x,format", "unknown format"},
      {"A=x,format=hd-4m,format=5in-dd", "more than one format"},
      {"A=x,tracks=abc", "bad value for tracks"},
      {"A=x,tracks=-1", "bad value for tracks"},
      {"A=x,tracks=70000", "bad value for tracks"},
      {"A=x,tracks=40x", "bad value for tracks"},
      {"A=x,tracks=", "bad value for tracks"},
      {"A=x,block=1000", "bad geometry: block size"},
      {"A=x,spt=0", "bad geometry"},
      {"A=x,offset=99999999999999999999", "bad value for offset"},
      {"A=x,colour=red", "unknown option"},
      {"A=x,ro=1", "unknown option"},
      {"A=x,,ro", "unknown option"},
      {"A=x,fault", "unknown option"},
      {"A=x,fault=1:2", "fault=TRACK:SECTOR:STATUS"},
      {"A=x,fault=1:2:zz", "fault=TRACK:SECTOR:STATUS"},
      {"A=x,fault=1:2:00", "fault=TRACK:SECTOR:STATUS"},
      {"A=x,fault=1:2:100", "fault=TRACK:SECTOR:STATUS"},
      {"A=x,fault=1:2:10:x", "fault=TRACK:SECTOR:STATUS"},
      {"A=x,fault=1:2:10:r:0", "fault=TRACK:SECTOR:STATUS"},
      {"A=x,fault=1:2:10:r:3:4", "fault=TRACK:SECTOR:STATUS"},
      {"A=x,fault=77:0:10", "outside the geometry"},
      {"A=x,fault=0:26:10", "outside the geometry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char letter = '?';
    ZebDriveOptions options;
    // Marker values show that a refusal changes neither output, even when the text before the bad
    // part was good.
    options.imagePath = "untouched";
    const std::string message = parseZebDriveOption(c.text, letter, options);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(letter, '?');
    EXPECT_EQ(options.imagePath, "untouched");
  }
}

TEST(ZebDriveOption, FormatListShowsEveryFormatAndTheSyntax) {
  const std::string text = formatListText();
  // The space after the name keeps hd-4m from being found inside hd-4m-128.
  for (const ZebGeometry& g : knownFormats()) EXPECT_NE(text.find(g.name + " "), std::string::npos) << g.name;
  // The list gives the number of blocks, 243, not the highest block number, 242.
  EXPECT_NE(text.find("77 tracks (2 reserved) x 26 sectors x 128 bytes, skew 6\n"
                      "               243 blocks of 1024 bytes, 64 directory entries\n"),
            std::string::npos);
  EXPECT_NE(text.find("fault=TRACK:SECTOR:STATUS[:r|w|rw][:ATTEMPTS]"), std::string::npos);
}

}  // namespace
}  // namespace zebsh::platform
