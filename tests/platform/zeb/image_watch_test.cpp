#include "platform/zeb/image_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/base/retired_watches.h"
#include "platform/zeb/disk_image.h"
#include "platform/zeb/image_test_support.h"

namespace zebsh::platform {
namespace {

using testing::driveOn;
using testing::readFile;
using testing::writeFile;

class ImageWatchTest : public testing::ImageDirectoryTest {
 protected:
  void SetUp() override {
    ImageDirectoryTest::SetUp();
    file = path("folder/disk.img");
    freshFolder();
  }

  // The folder with the image and one other file in it, and nothing else.
  void freshFolder() {
    std::filesystem::remove_all(path("folder"));
    std::filesystem::remove_all(path("elsewhere"));
    std::filesystem::create_directory(path("folder"));
    writeFile(file, std::string(4096, '\xE5'));
    writeFile(path("folder/keep.txt"), "keep");
  }

  // Takes the looks a short run takes, until the watches are in place.
  static void watchNow(ImageWatch& watch) {
    for (int look = 0; look <= looksBeforeWatching; ++look) watch.prepareLook();
    ASSERT_TRUE(watch.watching());
  }

  // Bytes written in place by another process, the file's size and time left as they were, so
  // that no look at the file could tell.
  void overwriteUnseen(std::streamoff at, const std::string& bytes) {
    const auto stamp = std::filesystem::last_write_time(file);
    {
      std::fstream other(file, std::ios::binary | std::ios::in | std::ios::out);
      other.seekp(at);
      other << bytes;
    }
    std::filesystem::last_write_time(file, stamp);
  }

  std::string file;
};

TEST_F(ImageWatchTest, EveryWayOfTouchingTheImageIsNoticedAndNothingElseIs) {
  struct Case {
    const char* what;
    std::function<void()> touch;
    bool noticed;
    bool written;  // prepareLook() answers that bytes were written
  };
  const Case cases[] = {
      {"bytes written in place, time kept", [this] { overwriteUnseen(100, "x"); }, true, true},
      {"appended", [this] { std::ofstream(file, std::ios::binary | std::ios::app) << "y"; }, true, true},
      {"only its permissions changed",
       [this] { std::filesystem::permissions(file, std::filesystem::perms::owner_read); }, true, false},
      {"replaced by a rename",
       [this] {
         writeFile(path("folder/new.img"), "N");
         std::filesystem::rename(path("folder/new.img"), file);
       },
       true, false},
      {"removed", [this] { std::filesystem::remove(file); }, true, false},
      {"moved away", [this] { std::filesystem::rename(file, path("folder/gone.img")); }, true, false},
      {"its folder moved away", [this] { std::filesystem::rename(path("folder"), path("elsewhere")); }, true,
       false},
      {"another file of the folder made and written",
       [this] { writeFile(path("folder/other.img"), "other"); }, false, false},
      {"another file removed", [this] { std::filesystem::remove(path("folder/keep.txt")); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshFolder();
    ImageWatch watch(file);
    watchNow(watch);
    ASSERT_TRUE(watch.quiet());
    c.touch();
    EXPECT_EQ(watch.quiet(), !c.noticed);
    EXPECT_EQ(watch.quiet(), !c.noticed) << "a notice stays until the next look";
    EXPECT_EQ(watch.prepareLook(), c.written);
    // The look has taken the notices in, and the watches follow whatever is at the path now.
    if (std::filesystem::exists(file)) {
      EXPECT_TRUE(watch.quiet());
    }
  }
}

// The notices of all watches of the process raise one signal: each watch keeps its own count.
TEST_F(ImageWatchTest, ANoticeForOneImageIsNotTakenByTheWatchOfAnother) {
  const std::string second = path("folder/second.img");
  writeFile(second, "second");
  ImageWatch first(file);
  ImageWatch other(second);
  watchNow(first);
  watchNow(other);
  std::ofstream(second, std::ios::binary | std::ios::app) << "more";
  EXPECT_TRUE(first.quiet());
  EXPECT_FALSE(other.quiet());
  EXPECT_TRUE(other.prepareLook());
  EXPECT_TRUE(other.quiet());
}

TEST_F(ImageWatchTest, AShortRunPlacesNoWatchAndLooksEveryTime) {
  ImageWatch watch(file);
  for (int look = 0; look < looksBeforeWatching; ++look) watch.prepareLook();
  EXPECT_FALSE(watch.watching());
  EXPECT_FALSE(watch.quiet());
}

// Once other watches wait for the child that retires them, the first look places the image's.
TEST_F(ImageWatchTest, AnImageIsWatchedAtOnceWhenOtherWatchesAreKept) {
  ASSERT_FALSE(watchesKept());
  ImageWatch other(path("folder/keep.txt"));
  watchNow(other);
  ASSERT_TRUE(watchesKept());
  ImageWatch watch(file);
  watch.prepareLook();
  EXPECT_TRUE(watch.watching());
  EXPECT_TRUE(watch.quiet());
  std::ofstream(file, std::ios::binary | std::ios::app) << "more";
  EXPECT_FALSE(watch.quiet());
}

// The image's promises once it is watched: whatever another process does to the file shows at
// the next read or select, even where the file's size and time tell nothing.
class WatchedImageTest : public ImageWatchTest {
 protected:
  ZebDiskImage& mounted(bool readOnly) {
    ZebDriveOptions options = driveOn(file, "hd-4m");
    options.readOnly = readOnly;
    writeFile(file, std::string(options.geometry.geometryBytes(), '\xE5'));
    image = std::make_unique<ZebDiskImage>(options);
    EXPECT_EQ(image->mount(), "");
    for (int look = 0; look <= looksBeforeWatching; ++look) EXPECT_EQ(image->select(), 0);
    return *image;
  }

  std::string readSector(ZebDiskImage& disk, uint16_t track) {
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(disk.read(track, 0, 1, buffer.data()), statusOk);
    return std::string(buffer.begin(), buffer.end());
  }

  static constexpr std::streamoff track6 = 6 * 32 * 512;
  std::unique_ptr<ZebDiskImage> image;
};

TEST_F(WatchedImageTest, AReadOnlyMountSeesAWriteThatLeftSizeAndTimeAsTheyWere) {
  ZebDiskImage& disk = mounted(true);
  ASSERT_EQ(readSector(disk, 6), std::string(512, '\xE5'));
  ASSERT_EQ(disk.select(), 0);
  ASSERT_FALSE(disk.mediaChanged());

  overwriteUnseen(track6, "changed");
  std::vector<uint8_t> buffer(512);
  EXPECT_EQ(disk.read(6, 0, 1, buffer.data()), statusError(biosNotReady));
  ASSERT_EQ(disk.select(), 0);
  EXPECT_TRUE(disk.mediaChanged());
  EXPECT_EQ(readSector(disk, 6).substr(0, 7), "changed");
}

TEST_F(WatchedImageTest, AWritableMountOnlyCountsOthersWrites) {
  ZebDiskImage& disk = mounted(false);
  const std::vector<uint8_t> ours(512, 'o');
  for (uint16_t track = 2; track < 6; ++track) {
    ASSERT_EQ(disk.write(track, 0, 1, ours.data()), statusOk);
    ASSERT_EQ(disk.select(), 0);
  }
  EXPECT_FALSE(disk.mediaChanged());
  EXPECT_EQ(readFile(file).substr(2 * 32 * 512, 512), std::string(512, 'o'));

  // Another writer changes bytes in place, at a later time: the next select sees it.
  const auto written = std::filesystem::last_write_time(file);
  {
    std::fstream other(file, std::ios::binary | std::ios::in | std::ios::out);
    other.seekp(track6);
    other << "changed";
  }
  std::filesystem::last_write_time(file, written + std::chrono::seconds(1));
  ASSERT_EQ(disk.select(), 0);
  EXPECT_TRUE(disk.mediaChanged());
  disk.clearMediaChanged();
  EXPECT_EQ(readSector(disk, 6).substr(0, 7), "changed");

  // Another writer appends, between our select and our next write: the write sees it.
  std::ofstream(file, std::ios::binary | std::ios::app) << "more";
  ASSERT_EQ(disk.write(2, 0, 1, ours.data()), statusOk);
  ASSERT_EQ(disk.select(), 0);
  EXPECT_TRUE(disk.mediaChanged());
}

TEST_F(WatchedImageTest, AReplacedOrRemovedImageIsNoticedByTheNextSelect) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    ZebDiskImage& disk = mounted(readOnly);
    ASSERT_EQ(readSector(disk, 6), std::string(512, '\xE5'));
    writeFile(path("folder/new.img"), std::string(disk.geometry().geometryBytes(), 'N'));
    std::filesystem::rename(path("folder/new.img"), file);
    ASSERT_EQ(disk.select(), 0);
    EXPECT_TRUE(disk.mediaChanged());
    disk.clearMediaChanged();
    EXPECT_EQ(readSector(disk, 6), std::string(512, 'N'));
    EXPECT_EQ(disk.writable(), !readOnly);

    std::filesystem::remove(file);
    EXPECT_EQ(disk.select(), biosNotReady);
    writeFile(file, std::string(disk.geometry().geometryBytes(), 'A'));
    ASSERT_EQ(disk.select(), 0);
    EXPECT_TRUE(disk.mediaChanged());
    EXPECT_EQ(readSector(disk, 6), std::string(512, 'A'));
    image.reset();
  }
}

}  // namespace
}  // namespace zebsh::platform
