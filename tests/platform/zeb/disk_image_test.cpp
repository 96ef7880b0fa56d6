#include "platform/zeb/disk_image.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/zeb/image_test_support.h"

namespace zebsh::platform {
namespace {

using testing::driveOn;
using testing::readFile;
using testing::sectorOffset;
using testing::sssdOrder;
using testing::writeFile;

// Sector contents that differ from each other and from E5h fill.
std::vector<uint8_t> pattern(std::size_t bytes, uint8_t seed) {
  std::vector<uint8_t> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(seed + i / 128 * 7 + i % 13);
  return data;
}

std::string asString(const uint8_t* bytes, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

class ZebDiskImageTest : public testing::ImageDirectoryTest {
 protected:
  // An image of the whole geometry, every byte E5h.
  std::string formattedImage(const std::string& format, const std::string& name = "disk.img") {
    const std::string file = path(name);
    writeFile(file, std::string(findFormat(format)->geometryBytes(), '\xE5'));
    return file;
  }
};

TEST_F(ZebDiskImageTest, SkewedSectorsLandOnTheirPhysicalPlacesAcrossTrackEnds) {
  const std::string file = formattedImage("8in-sssd");
  ZebDiskImage image(driveOn(file, "8in-sssd"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  // Six sectors from logical sector 23 of track 5 run on into track 6.
  const std::vector<uint8_t> data = pattern(6 * 128, 1);
  ASSERT_EQ(image.write(5, 23, 6, data.data()), statusOk);

  const std::string raw = readFile(file);
  const ZebGeometry& g = image.geometry();
  const std::pair<int, int> places[] = {{5, 23}, {5, 24}, {5, 25}, {6, 0}, {6, 1}, {6, 2}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(raw.substr(sectorOffset(g, sssdOrder(), places[i].first, places[i].second), 128),
              asString(data.data() + i * 128, 128));
  }
  EXPECT_EQ(raw.size(), g.geometryBytes());

  std::vector<uint8_t> back(6 * 128);
  ASSERT_EQ(image.read(5, 23, 6, back.data()), statusOk);
  EXPECT_EQ(back, data);
  // Sectors around the written ones still read as formatted.
  std::vector<uint8_t> neighbour(128);
  ASSERT_EQ(image.read(6, 3, 1, neighbour.data()), statusOk);
  EXPECT_EQ(neighbour, std::vector<uint8_t>(128, 0xE5));
}

TEST_F(ZebDiskImageTest, ReadsTheFixtureImagesAsTheirWriterLaidThemOut) {
  // NOTES.TXT lies in block 2 of the 8-inch image (skewed) and in block 8 of the hard disk.
  struct Case {
    const char* format;
    uint16_t track, sector;
    uint8_t count;
  };
  const std::string notes =
      "Line one of the notes.\r\nLine two.\r\n\tIndented third line.\r\nLast line without an end";
  for (const Case& c : {Case{"8in-sssd", 2, 16, 8}, Case{"hd-4m", 2, 0, 8}}) {
    SCOPED_TRACE(c.format);
    ZebDriveOptions options = driveOn(std::string(ZEBSH_FIXTURE_DIR) + "/zeb/" + c.format + ".img", c.format);
    options.readOnly = true;
    ZebDiskImage image(options);
    ASSERT_EQ(image.mount(), "");
    ASSERT_EQ(image.select(), 0);
    std::vector<uint8_t> block(c.count * image.geometry().sectorSize);
    ASSERT_EQ(image.read(c.track, c.sector, c.count, block.data()), statusOk);
    EXPECT_EQ(asString(block.data(), notes.size()), notes);
  }
}

TEST_F(ZebDiskImageTest, UnskewedBlocksAndTheFileSystemOffset) {
  ZebDriveOptions options = driveOn(path("hd.img"), "hd-4m");
  options.geometry.offset = 1000;  // a header in front of the first track
  const std::string header(1000, 'H');
  writeFile(options.imagePath, header);
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  const std::vector<uint8_t> block = pattern(8 * 512, 9);
  ASSERT_EQ(image.write(1, 28, 8, block.data()), statusOk);  // tracks 1 and 2

  const std::string raw = readFile(options.imagePath);
  EXPECT_EQ(raw.substr(0, 1000), header);
  const uint64_t at = 1000 + (32 + 28) * 512;
  EXPECT_EQ(raw.size(), at + block.size());
  EXPECT_EQ(raw.substr(1000, at - 1000), std::string(at - 1000, '\xE5'));  // the gap it grew over
  EXPECT_EQ(raw.substr(at), asString(block.data(), block.size()));
}

TEST_F(ZebDiskImageTest, ShortImageReadsFormattedBeyondItsEndAndGrowsWhenWritten) {
  const std::string file = path("short.img");
  // Two tracks and half a sector: the rest of the medium was never written.
  const std::string start(2 * 26 * 128 + 64, 'x');
  writeFile(file, start);
  ZebDiskImage image(driveOn(file, "8in-sssd"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);

  std::vector<uint8_t> sector(128);
  ASSERT_EQ(image.read(2, 0, 1, sector.data()), statusOk);  // physical sector 1 of track 2: half there
  EXPECT_EQ(asString(sector.data(), 64), std::string(64, 'x'));
  EXPECT_EQ(std::vector<uint8_t>(sector.begin() + 64, sector.end()), std::vector<uint8_t>(64, 0xE5));
  ASSERT_EQ(image.read(40, 7, 1, sector.data()), statusOk);
  EXPECT_EQ(sector, std::vector<uint8_t>(128, 0xE5));

  const std::vector<uint8_t> data = pattern(128, 3);
  ASSERT_EQ(image.write(10, 1, 1, data.data()), statusOk);
  const std::string raw = readFile(file);
  const uint64_t at = sectorOffset(image.geometry(), sssdOrder(), 10, 1);
  ASSERT_EQ(raw.size(), at + 128);
  EXPECT_EQ(raw.substr(0, start.size()), start);
  EXPECT_EQ(raw.substr(start.size(), at - start.size()), std::string(at - start.size(), '\xE5'));
  ASSERT_EQ(image.read(10, 1, 1, sector.data()), statusOk);
  EXPECT_EQ(sector, data);
}

TEST_F(ZebDiskImageTest, NothingOutsideTheGeometryIsWrittenOrRead) {
  const std::string file = formattedImage("5in-dd");
  const ZebGeometry& g = *findFormat("5in-dd");
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(700, 'T');  // trailing bytes
  ZebDiskImage image(driveOn(file, "5in-dd"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);

  std::vector<uint8_t> buffer = pattern(2 * 512, 5);
  EXPECT_EQ(image.write(79, 8, 1, buffer.data()), statusOk);  // the very last sector
  struct Beyond {
    uint16_t track, sector;
    uint8_t count;
  };
  for (const Beyond& b : {Beyond{79, 8, 2}, Beyond{80, 0, 1}, Beyond{0, 9, 1}, Beyond{0xFFFF, 0, 1}}) {
    SCOPED_TRACE(std::to_string(b.track) + "/" + std::to_string(b.sector));
    EXPECT_EQ(image.write(b.track, b.sector, b.count, buffer.data()), statusError(biosSectorNotFound));
    EXPECT_EQ(image.read(b.track, b.sector, b.count, buffer.data()), statusError(biosSectorNotFound));
  }
  const std::string raw = readFile(file);
  ASSERT_EQ(raw.size(), g.geometryBytes() + 700);
  EXPECT_EQ(raw.substr(g.geometryBytes()), std::string(700, 'T'));
  EXPECT_EQ(raw.substr(g.geometryBytes() - 512, 512), asString(pattern(512, 5).data(), 512));
}

TEST_F(ZebDiskImageTest, ReadOnlyMediaAnswerWritesWithWriteProtected) {
  const std::string file = formattedImage("8in-sssd");
  ZebDriveOptions options = driveOn(file, "8in-sssd");
  options.readOnly = true;
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  EXPECT_FALSE(image.writable());
  const std::vector<uint8_t> data = pattern(128, 7);
  EXPECT_EQ(image.write(2, 0, 1, data.data()), statusWriteProtected);
  std::vector<uint8_t> back(128);
  EXPECT_EQ(image.read(2, 0, 1, back.data()), statusOk);
  EXPECT_EQ(back, std::vector<uint8_t>(128, 0xE5));
  EXPECT_EQ(readFile(file), std::string(image.geometry().geometryBytes(), '\xE5'));
}

TEST_F(ZebDiskImageTest, AnImageFileWeMayNotWriteIsWriteProtected) {
  const std::string file = formattedImage("8in-sssd");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  if (std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out))
    GTEST_SKIP() << "this user may write any file";
  ZebDiskImage image(driveOn(file, "8in-sssd"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  const std::vector<uint8_t> data = pattern(128, 7);
  EXPECT_EQ(image.write(2, 0, 1, data.data()), statusWriteProtected);
  EXPECT_EQ(image.read(2, 0, 1, std::vector<uint8_t>(128).data()), statusOk);
}

TEST_F(ZebDiskImageTest, MissingImageIsNotReadyUntilItAppears) {
  const std::string file = path("later.img");
  ZebDiskImage image(driveOn(file, "8in-sssd"));
  EXPECT_EQ(image.mount(), "");
  EXPECT_EQ(image.select(), biosNotReady);
  std::vector<uint8_t> buffer(128);
  EXPECT_EQ(image.read(2, 0, 1, buffer.data()), statusError(biosNotReady));
  EXPECT_EQ(image.write(2, 0, 1, buffer.data()), statusError(biosNotReady));

  formattedImage("8in-sssd", "later.img");
  EXPECT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  EXPECT_EQ(image.read(2, 0, 1, buffer.data()), statusOk);

  std::filesystem::remove(file);  // taken out again
  EXPECT_EQ(image.select(), biosNotReady);
  EXPECT_EQ(image.read(2, 0, 1, buffer.data()), statusError(biosNotReady));

  std::filesystem::create_directory(file);  // something that is no image file
  EXPECT_EQ(image.select(), biosNotReady);
  EXPECT_EQ(image.read(2, 0, 1, buffer.data()), statusError(biosNotReady));
}

TEST_F(ZebDiskImageTest, HostReadErrorsAreGeneralFailures) {
  // Reading this process's memory at address 0 fails in the host with an I/O error.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  ZebDriveOptions options = driveOn("/proc/self/mem", "8in-sssd");
  options.readOnly = true;
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  std::vector<uint8_t> buffer(128);
  EXPECT_EQ(image.read(0, 0, 1, buffer.data()), statusGeneralFailure);
}

TEST_F(ZebDiskImageTest, InjectedFaultsFailTheirAttemptsThenWork) {
  const std::string file = formattedImage("8in-sssd");
  ZebDriveOptions options = driveOn(file, "8in-sssd");
  options.faults = {
      {2, 3, biosDataError, false, 2},               // read of sector 3 fails twice
      {4, 0, biosSeekError, true, 1},                // write of track 4 sector 0 fails once
      {6, 10, biosSectorNotFound, false, -1, true},  // for ever, both ways
  };
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  std::vector<uint8_t> buffer(8 * 128, 0x11);

  EXPECT_EQ(image.read(2, 4, 4, buffer.data()), statusOk);  // misses sector 3: takes no attempt
  EXPECT_EQ(image.read(2, 0, 8, buffer.data()), statusError(biosDataError));
  EXPECT_EQ(image.read(2, 3, 1, buffer.data()), statusError(biosDataError));
  EXPECT_EQ(image.read(2, 0, 8, buffer.data()), statusOk);
  EXPECT_EQ(image.write(2, 3, 1, buffer.data()), statusOk);  // a read fault leaves writes alone

  EXPECT_EQ(image.read(4, 0, 1, buffer.data()), statusOk);
  buffer = pattern(2 * 128, 4);
  EXPECT_EQ(image.write(3, 25, 2, buffer.data()), statusError(biosSeekError));  // reaches track 4
  EXPECT_NE(readFile(file).substr(sectorOffset(image.geometry(), sssdOrder(), 3, 25), 128),
            asString(buffer.data(), 128));  // a failed write moves nothing
  EXPECT_EQ(image.write(3, 25, 2, buffer.data()), statusOk);

  for (int attempt = 0; attempt < 5; ++attempt) {
    EXPECT_EQ(image.read(6, 10, 1, buffer.data()), statusError(biosSectorNotFound));
    EXPECT_EQ(image.write(6, 8, 4, buffer.data()), statusError(biosSectorNotFound));
  }
}

TEST_F(ZebDiskImageTest, ChangesByOthersRaiseTheMediaChangeFlagOurOwnWritesDoNot) {
  const std::string file = formattedImage("8in-sssd");
  ZebDiskImage image(driveOn(file, "8in-sssd"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  EXPECT_FALSE(image.mediaChanged());

  const std::vector<uint8_t> data = pattern(4 * 128, 2);
  for (uint16_t track = 2; track < 12; ++track) {
    ASSERT_EQ(image.write(track, 0, 4, data.data()), statusOk);
    ASSERT_EQ(image.select(), 0);
  }
  EXPECT_FALSE(image.mediaChanged());

  // Another writer changes bytes in place: same file, same size, later modification time.
  {
    std::fstream other(file, std::ios::binary | std::ios::in | std::ios::out);
    other.seekp(static_cast<std::streamoff>(sectorOffset(image.geometry(), sssdOrder(), 2, 0)));
    other << "changed";
  }
  const auto written = std::filesystem::last_write_time(file);
  std::filesystem::last_write_time(file, written + std::chrono::seconds(1));
  ASSERT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  image.clearMediaChanged();
  ASSERT_EQ(image.select(), 0);
  EXPECT_FALSE(image.mediaChanged());

  // Another writer appends, between our select and our next write.
  std::ofstream(file, std::ios::binary | std::ios::app) << "more";
  ASSERT_EQ(image.write(2, 0, 1, data.data()), statusOk);
  ASSERT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  image.clearMediaChanged();

  // The image is replaced by another file: its content is what reads now.
  const std::string replacement = path("new.img");
  writeFile(replacement, std::string(image.geometry().geometryBytes(), 'N'));
  std::filesystem::rename(replacement, file);
  ASSERT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  std::vector<uint8_t> back(128);
  ASSERT_EQ(image.read(2, 0, 1, back.data()), statusOk);
  EXPECT_EQ(back, std::vector<uint8_t>(128, 'N'));
  EXPECT_TRUE(image.writable());
}

// The directory's sectors are read from the file once and then kept, until the file is seen
// changed; injected faults hit them all the same.
TEST_F(ZebDiskImageTest, DirectorySectorsAreKeptUntilTheFileIsSeenChanged) {
  const std::string file = formattedImage("8in-sssd");
  ZebDriveOptions options = driveOn(file, "8in-sssd");
  options.faults = {{2, 7, biosDataError, false, 1}};  // the first read of a directory sector fails
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  std::vector<uint8_t> buffer(128);
  ASSERT_EQ(image.read(2, 0, 1, buffer.data()), statusOk);  // the directory's first sector
  const std::vector<uint8_t> ours = pattern(128, 9);
  ASSERT_EQ(image.write(2, 7, 1, ours.data()), statusOk);

  // Bytes changed behind the image's back, the file's size and time as they were: what the
  // image keeps still reads, where it keeps nothing the file's bytes do.
  const auto stamp = std::filesystem::last_write_time(file);
  auto overwrite = [&](int track, int sector) {
    std::fstream other(file, std::ios::binary | std::ios::in | std::ios::out);
    other.seekp(static_cast<std::streamoff>(sectorOffset(image.geometry(), sssdOrder(), track, sector)));
    other << "other";
  };
  overwrite(2, 0);
  overwrite(2, 12);
  overwrite(5, 0);
  std::filesystem::last_write_time(file, stamp);
  ASSERT_EQ(image.select(), 0);
  ASSERT_FALSE(image.mediaChanged());
  ASSERT_EQ(image.read(2, 0, 1, buffer.data()), statusOk);
  EXPECT_EQ(buffer, std::vector<uint8_t>(128, 0xE5));
  ASSERT_EQ(image.read(2, 12, 1, buffer.data()), statusOk);
  EXPECT_EQ(buffer, std::vector<uint8_t>(128, 0xE5)) << "read with the directory's first sector";
  ASSERT_EQ(image.read(5, 0, 1, buffer.data()), statusOk);
  EXPECT_EQ(asString(buffer.data(), 5), "other");

  EXPECT_EQ(image.read(2, 7, 1, buffer.data()), statusError(biosDataError)) << "kept, and faulty once";
  ASSERT_EQ(image.read(2, 7, 1, buffer.data()), statusOk);
  EXPECT_EQ(buffer, ours);

  // Once the change shows in the file's time, the directory is read afresh.
  std::filesystem::last_write_time(file, stamp + std::chrono::seconds(1));
  ASSERT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  ASSERT_EQ(image.read(2, 0, 1, buffer.data()), statusOk);
  EXPECT_EQ(asString(buffer.data(), 5), "other");
}

// Data sectors read last are kept as well; each way the file's bytes can come to differ from
// what was kept makes the next read go to the file again.
class ZebDataTracksTest : public ZebDiskImageTest {
 protected:
  void SetUp() override {
    ZebDiskImageTest::SetUp();
    file = formattedImage("hd-4m");
  }

  // Sectors of the unskewed hard disk, 512 bytes each, 32 to a track; its data starts on track 2.
  static uint64_t at(int track, int sector) { return (uint64_t(track) * 32 + uint64_t(sector)) * 512; }

  // Writes bytes into the image the way another process would, leaving its time as it was when
  // unseen is set, so that nothing tells the image of the change.
  void overwrite(int track, int sector, const std::string& bytes, bool unseen) {
    const auto stamp = std::filesystem::last_write_time(file);
    {
      std::fstream other(file, std::ios::binary | std::ios::in | std::ios::out);
      other.seekp(static_cast<std::streamoff>(at(track, sector)));
      other << bytes;
    }
    std::filesystem::last_write_time(file, unseen ? stamp : stamp + std::chrono::seconds(1));
  }

  std::string readBack(ZebDiskImage& image, int track, int sector, int count = 1) {
    std::vector<uint8_t> buffer(std::size_t(count) * 512, 0x11);
    EXPECT_EQ(image.read(uint16_t(track), uint16_t(sector), uint8_t(count), buffer.data()), statusOk);
    return asString(buffer.data(), buffer.size());
  }

  std::string file;
};

TEST_F(ZebDataTracksTest, ReadSectorsAreKeptAndOurWritesUpdateThem) {
  ZebDriveOptions options = driveOn(file, "hd-4m");
  options.faults = {{5, 1, biosDataError, false, 1}};
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  ASSERT_EQ(readBack(image, 4, 30, 3), std::string(3 * 512, '\xE5'));  // runs on into track 5
  const std::vector<uint8_t> ours = pattern(512, 3);
  ASSERT_EQ(image.write(5, 1, 1, ours.data()), statusOk);

  overwrite(4, 31, "other", true);
  overwrite(5, 1, "other", true);
  overwrite(5, 31, "other", true);
  overwrite(6, 0, "other", true);
  ASSERT_EQ(image.select(), 0);
  ASSERT_FALSE(image.mediaChanged());
  EXPECT_EQ(readBack(image, 4, 31), std::string(512, '\xE5')) << "kept";
  std::vector<uint8_t> buffer(512);
  EXPECT_EQ(image.read(5, 1, 1, buffer.data()), statusError(biosDataError)) << "kept, and faulty once";
  EXPECT_EQ(readBack(image, 5, 1), asString(ours.data(), 512)) << "our write, kept";
  EXPECT_EQ(readBack(image, 5, 31), std::string(512, '\xE5')) << "read with the sectors asked for";
  EXPECT_EQ(readBack(image, 6, 0).substr(0, 5), "other") << "never read: from the file";
}

// A track not kept is read with the one after it (a quarter of hd-4m's four kept tracks each),
// and a short image reads as formatted past its end there too.
TEST_F(ZebDataTracksTest, ATrackIsReadWithTheOneAfterItPastTheEndOfAShortImage) {
  std::filesystem::resize_file(file, at(7, 16));
  ZebDiskImage image(driveOn(file, "hd-4m"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  overwrite(7, 0, "seven", true);
  ASSERT_EQ(readBack(image, 6, 3).substr(0, 1), "\xE5");
  std::filesystem::resize_file(file, at(9, 0));
  overwrite(7, 0, "other", true);
  overwrite(7, 20, "other", true);
  overwrite(8, 0, "eight", true);
  EXPECT_EQ(readBack(image, 7, 0).substr(0, 5), "seven") << "kept from the first read";
  EXPECT_EQ(readBack(image, 7, 20), std::string(512, '\xE5')) << "past the end then: formatted";
  EXPECT_EQ(readBack(image, 8, 0).substr(0, 5), "eight") << "not read with track 6";
}

TEST_F(ZebDataTracksTest, AChangeSeenOrAReplacedImageIsReadFromTheFile) {
  ZebDiskImage image(driveOn(file, "hd-4m"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  ASSERT_EQ(readBack(image, 6, 0).substr(0, 5), "\xE5\xE5\xE5\xE5\xE5");

  overwrite(6, 0, "seen", false);
  ASSERT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  EXPECT_EQ(readBack(image, 6, 0).substr(0, 4), "seen");

  // Another process writes between our select and our next write: the write sees it.
  overwrite(6, 0, "again", false);
  const std::vector<uint8_t> ours = pattern(512, 5);
  ASSERT_EQ(image.write(7, 0, 1, ours.data()), statusOk);
  EXPECT_EQ(readBack(image, 6, 0).substr(0, 5), "again");

  const std::string replacement = path("new.img");
  writeFile(replacement, std::string(image.geometry().geometryBytes(), 'N'));
  std::filesystem::rename(replacement, file);
  ASSERT_EQ(image.select(), 0);
  EXPECT_EQ(readBack(image, 6, 0), std::string(512, 'N'));
}

TEST_F(ZebDataTracksTest, AReadOnlyMountSeesAnotherWriterBeforeWhatItKept) {
  ZebDriveOptions options = driveOn(file, "hd-4m");
  options.readOnly = true;
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  ASSERT_EQ(readBack(image, 6, 0), std::string(512, '\xE5'));
  overwrite(6, 0, "changed", false);
  std::vector<uint8_t> buffer(512);
  EXPECT_EQ(image.read(6, 0, 1, buffer.data()), statusError(biosNotReady));
  ASSERT_EQ(image.select(), 0);
  EXPECT_EQ(readBack(image, 6, 0).substr(0, 7), "changed");
}

TEST_F(ZebDataTracksTest, AFailedWriteLeavesNothingKeptThatTheFileNoLongerHolds) {
  ZebDiskImage image(driveOn(file, "hd-4m"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  ASSERT_EQ(readBack(image, 8, 0, 8), std::string(8 * 512, '\xE5'));

  // The host lets the write of sectors 0 to 7 reach only into sector 4, and fails it there.
  const std::vector<uint8_t> ours = pattern(8 * 512, 7);
  {
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = at(8, 4) + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const uint16_t status = image.write(8, 0, 8, ours.data());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(status, statusGeneralFailure);
  }
  const std::string held = readFile(file).substr(at(8, 0), 8 * 512);
  ASSERT_EQ(held.substr(0, 4 * 512), asString(ours.data(), 4 * 512)) << "the write got that far";
  EXPECT_EQ(readBack(image, 8, 0, 8), held);
}

// A request of several blocks (4 KiB each on hd-4m), and the block right after it, are read
// straight from the file and keep nothing; a block read alone elsewhere is kept with the track
// after it. Another process's unseen writes tell which bytes came from memory.
TEST_F(ZebDataTracksTest, RunsOfBlocksAndTheBlockAfterThemAreReadStraightFromTheFile) {
  overwrite(10, 0, "ten", true);
  std::filesystem::resize_file(file, at(12, 4));
  ZebDiskImage image(driveOn(file, "hd-4m"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  // Two blocks across the track end, the last four sectors past the end of the short image.
  EXPECT_EQ(readBack(image, 11, 24, 16), std::string(16 * 512, '\xE5'));
  EXPECT_EQ(readBack(image, 10, 0, 16).substr(0, 3), "ten");
  overwrite(10, 0, "TEN", true);
  EXPECT_EQ(readBack(image, 10, 0, 8).substr(0, 3), "TEN") << "the run kept nothing";
  overwrite(11, 0, "eleven", true);
  EXPECT_EQ(readBack(image, 11, 0, 8), std::string(8 * 512, '\xE5')) << "read ahead with track 10";

  ASSERT_EQ(readBack(image, 8, 0, 16), std::string(16 * 512, '\xE5'));
  EXPECT_EQ(readBack(image, 8, 16, 8), std::string(8 * 512, '\xE5'));
  overwrite(8, 24, "later", true);
  EXPECT_EQ(readBack(image, 8, 24, 8).substr(0, 5), "later") << "nothing read ahead after the run";
}

TEST_F(ZebDataTracksTest, OnlyTheTracksReadLastAreKept) {
  ZebDiskImage image(driveOn(file, "hd-4m"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  for (int track = 10; track < 30; ++track) ASSERT_EQ(readBack(image, track, 0), std::string(512, '\xE5'));
  overwrite(10, 0, "first", true);
  overwrite(29, 0, "last", true);
  EXPECT_EQ(readBack(image, 10, 0).substr(0, 5), "first") << "long since given way";
  EXPECT_EQ(readBack(image, 29, 0), std::string(512, '\xE5')) << "kept";
}

TEST_F(ZebDiskImageTest, AReadOfAnImageChangedByAnotherProcessIsNotReadyUntilTheNextSelect) {
  const std::string file = formattedImage("8in-sssd");
  ZebDriveOptions options = driveOn(file, "8in-sssd");
  options.readOnly = true;
  ZebDiskImage image(options);
  ASSERT_EQ(image.mount(), "");
  // The image was written a moment ago: the select waits until a later change must show in
  // its modification time.
  ASSERT_EQ(image.select(), 0);
  EXPECT_GE(std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(file),
            std::chrono::milliseconds(50));
  std::vector<uint8_t> back(128);
  ASSERT_EQ(image.read(2, 0, 1, back.data()), statusOk);

  // Another process rewrites a sector in place.
  {
    std::fstream other(file, std::ios::binary | std::ios::in | std::ios::out);
    other.seekp(static_cast<std::streamoff>(sectorOffset(image.geometry(), sssdOrder(), 2, 0)));
    other << "changed";
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(image.read(2, 0, 1, back.data()), statusError(biosNotReady)) << i;
  EXPECT_EQ(back, std::vector<uint8_t>(128, 0xE5));
  ASSERT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  ASSERT_EQ(image.read(2, 0, 1, back.data()), statusOk);
  EXPECT_EQ(asString(back.data(), 7), "changed");
}

TEST_F(ZebDiskImageTest, ASecondWritableMountIsRefused) {
  const std::string file = formattedImage("8in-sssd");
  auto first = std::make_unique<ZebDiskImage>(driveOn(file, "8in-sssd"));
  ASSERT_EQ(first->mount(), "");

  ZebDiskImage second(driveOn(file, "8in-sssd"));
  const std::string message = second.mount();
  EXPECT_NE(message.find(file), std::string::npos) << message;
  EXPECT_NE(message.find("writable"), std::string::npos) << message;
  EXPECT_EQ(second.lockMessage(), message);
  EXPECT_EQ(second.select(), biosNotReady);
  std::vector<uint8_t> buffer(128, 1);
  EXPECT_EQ(second.write(2, 0, 1, buffer.data()), statusError(biosNotReady));

  ZebDriveOptions readOnly = driveOn(file, "8in-sssd");
  readOnly.readOnly = true;
  ZebDiskImage reader(readOnly);  // sharing it read-only is fine
  EXPECT_EQ(reader.mount(), "");
  EXPECT_EQ(reader.select(), 0);

  first.reset();  // the lock goes with the mount
  ZebDiskImage third(driveOn(file, "8in-sssd"));
  EXPECT_EQ(third.mount(), "");
  ASSERT_EQ(third.select(), 0);
  EXPECT_EQ(third.write(2, 0, 1, buffer.data()), statusOk);
}

TEST_F(ZebDiskImageTest, AReplacedImageLockedElsewhereIsServedReadOnly) {
  const std::string file = formattedImage("8in-sssd");
  ZebDiskImage image(driveOn(file, "8in-sssd"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);

  const std::string other = formattedImage("8in-sssd", "other.img");
  ZebDiskImage holder(driveOn(other, "8in-sssd"));
  ASSERT_EQ(holder.mount(), "");
  std::filesystem::rename(other, file);  // our path now names the file the holder has locked

  ASSERT_EQ(image.select(), 0);
  EXPECT_TRUE(image.mediaChanged());
  EXPECT_FALSE(image.writable());
  EXPECT_NE(image.lockMessage(), "");
  std::vector<uint8_t> buffer(128, 1);
  EXPECT_EQ(image.write(2, 0, 1, buffer.data()), statusWriteProtected);
  EXPECT_EQ(image.read(2, 0, 1, buffer.data()), statusOk);
}

}  // namespace
}  // namespace zebsh::platform
