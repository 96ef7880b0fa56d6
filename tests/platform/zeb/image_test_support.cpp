/*
 * Prepares the host files, drive options and directory bytes the image tests work on. Each test
 * owns a directory that SetUp makes and TearDown deletes. writeFile puts raw bytes on the host,
 * while putEntries goes through a mounted ZebDiskImage; sectorOffset works out where a logical
 * sector lies in the raw file.
 */
#include "platform/zeb/image_test_support.h"

#include <fstream>
#include <iterator>
#include <random>

namespace zebsh::platform::testing {

void ImageDirectoryTest::SetUp() {
  // Tests of one program may run in parallel (ctest), so each gets a directory of its own.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::random_device random;
  // The random number keeps apart tests of the same name that run at the same time.
  directory_ = std::filesystem::temp_directory_path() /
               ("zebsh-zeb-" + std::string(info->name()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(directory_);
}

void ImageDirectoryTest::TearDown() {
  // With an error code the removal does not throw, so a failed cleanup does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ZebDriveOptions driveOn(const std::string& path, const std::string& format) {
  ZebDriveOptions options;
  options.imagePath = path;
  options.geometry = *findFormat(format);
  return options;
}

uint64_t sectorOffset(const ZebGeometry& g, const std::vector<int>& physicalOrder, int track, int sector) {
  // The order counts physical sectors from 1. On track 2 of 8in-sssd, logical sector 1 is physical
  // 7, so it lies (2 * 26 + 6) * 128 = 7424 bytes past g.offset.
  const int physical = physicalOrder.empty() ? sector : physicalOrder[static_cast<std::size_t>(sector)] - 1;
  return g.offset + (uint64_t(track) * g.sectorsPerTrack + uint64_t(physical)) * g.sectorSize;
}

const std::vector<int>& sssdOrder() {
  static const std::vector<int> order = {1, 7, 13, 19, 25, 5, 11, 17, 23, 3, 9,  15, 21,
                                         2, 8, 14, 20, 26, 6, 12, 18, 24, 4, 10, 16, 22};
  return order;
}

std::vector<uint8_t> fileEntry(const ZebGeometry& g, const std::string& name11, uint8_t extent,
                               uint8_t records, const std::vector<uint16_t>& blocks, uint8_t extentHigh) {
  std::vector<uint8_t> entry(32, 0);
  std::copy(name11.begin(), name11.end(), entry.begin() + 1);
  entry[12] = extent;
  entry[14] = extentHigh;
  entry[15] = records;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (g.wideBlockMap()) {
      // Low byte first: block 0x0123 becomes 23 01. The 16 map bytes hold 8 wide or 16 narrow
      // numbers, and unused ones stay 0.
      entry[16 + 2 * i] = static_cast<uint8_t>(blocks[i] & 0xFF);
      entry[17 + 2 * i] = static_cast<uint8_t>(blocks[i] >> 8);
    } else {
      entry[16 + i] = static_cast<uint8_t>(blocks[i]);
    }
  }
  return entry;
}

void putEntries(const std::string& image, const ZebGeometry& g,
                const std::vector<std::pair<int, std::vector<uint8_t>>>& entries) {
  ZebDriveOptions options;
  options.imagePath = image;
  options.geometry = g;
  ZebDiskImage disk(options);
  ASSERT_EQ(disk.mount(), "");
  std::vector<uint8_t> block(g.blockSize);
  const auto sectors = static_cast<uint8_t>(g.sectorsPerBlock());
  ASSERT_EQ(disk.read(g.reservedTracks, 0, sectors, block.data()), statusOk);
  // The block was read first so that entries not named here keep their bytes; each index must lie
  // within this block.
  for (const auto& [index, bytes] : entries)
    std::copy(bytes.begin(), bytes.end(), block.begin() + index * 32);
  ASSERT_EQ(disk.write(g.reservedTracks, 0, sectors, block.data()), statusOk);
}

}  // namespace zebsh::platform::testing
