#include "platform/zeb/image_test_support.h"

#include <fstream>
#include <iterator>
#include <random>

namespace zebsh::platform::testing {

void ImageDirectoryTest::SetUp() {
  // Tests of one program may run in parallel (ctest), so each gets a directory of its own.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::random_device random;
  directory_ = std::filesystem::temp_directory_path() /
               ("zebsh-zeb-" + std::string(info->name()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(directory_);
}

void ImageDirectoryTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  const int physical = physicalOrder.empty() ? sector : physicalOrder[static_cast<std::size_t>(sector)] - 1;
  return g.offset + (uint64_t(track) * g.sectorsPerTrack + uint64_t(physical)) * g.sectorSize;
}

const std::vector<int>& sssdOrder() {
  static const std::vector<int> order = {1, 7, 13, 19, 25, 5, 11, 17, 23, 3, 9,  15, 21,
                                         2, 8, 14, 20, 26, 6, 12, 18, 24, 4, 10, 16, 22};
  return order;
}

}  // namespace zebsh::platform::testing
