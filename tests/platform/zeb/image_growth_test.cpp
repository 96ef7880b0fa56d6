// A short image grows by the sectors written beyond its end: the bytes between its old end and
// them read as formatted, and the skew scatters one request's sectors over that stretch.
#include <gtest/gtest.h>

#include "platform/zeb/disk_image.h"
#include "platform/zeb/image_test_support.h"

namespace zebsh::platform {
namespace {

using testing::driveOn;
using testing::readFile;
using testing::sectorOffset;
using testing::sssdOrder;
using testing::writeFile;

class ImageGrowthTest : public testing::ImageDirectoryTest {};

TEST_F(ImageGrowthTest, SkewedSectorsBeyondTheEndLeaveFormattedBytesAroundThemAndNoHoles) {
  const std::string file = path("short.img");
  const std::string start(3 * 26 * 128, 'x');  // the reserved tracks and the directory's track
  writeFile(file, start);
  ZebDiskImage image(driveOn(file, "8in-sssd"));
  ASSERT_EQ(image.mount(), "");
  ASSERT_EQ(image.select(), 0);
  // Logical sectors 20 to 25 of track 9 and 0 to 3 of track 10: the skew puts them out of order.
  std::vector<uint8_t> data(10 * 128);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 128 + 1);
  ASSERT_EQ(image.write(9, 20, 10, data.data()), statusOk);

  const std::string raw = readFile(file);
  std::string expected(raw.size(), '\xE5');
  expected.replace(0, start.size(), start);
  uint64_t end = 0;
  for (int i = 0; i < 10; ++i) {
    const uint64_t at = sectorOffset(image.geometry(), sssdOrder(), i < 6 ? 9 : 10, i < 6 ? 20 + i : i - 6);
    ASSERT_LE(at + 128, raw.size());
    expected.replace(at, 128, std::string(128, static_cast<char>(i + 1)));
    end = std::max(end, at + 128);
  }
  EXPECT_EQ(raw.size(), end) << "the image ends with its last sector written";
  EXPECT_EQ(raw, expected);

  std::vector<uint8_t> back(data.size());
  ASSERT_EQ(image.read(9, 20, 10, back.data()), statusOk);
  EXPECT_EQ(back, data);
}

}  // namespace
}  // namespace zebsh::platform
