// Files past 512 KiB, where an entry's extent number no longer fits the low five bits of byte 12:
// written by the layer in the standard layout (byte 14 counts 32s), read in that layout as other
// tools write it, and read in the layout of byte 12 alone that earlier versions wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::patternBytes;
using testing::readWholeFile;
using testing::searchNames;
using testing::writeWholeFile;

constexpr std::size_t bigSize = 600000;
constexpr uint16_t blockSize = 4096;  // hd-4m: 4 KiB blocks, two logical extents to an entry
constexpr uint16_t firstDataBlock = 8;

enum class Layout { standard, byte12Alone };

// BIG.BIN as other tools (standard) or earlier versions of the layer (byte 12 alone) leave it:
// entry k holds logical extents 2k and 2k+1 and is numbered by the last of them.
void placeBigFile(FakeHost& host, const std::vector<uint8_t>& bytes, Layout layout) {
  const std::size_t blocks = (bytes.size() + blockSize - 1) / blockSize;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::vector<uint8_t> block(blockSize, 0x1A);
    const std::size_t end = std::min(bytes.size(), (b + 1) * blockSize);
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(b * blockSize),
              bytes.begin() + static_cast<std::ptrdiff_t>(end), block.begin());
    host.putBlock(0, static_cast<uint16_t>(firstDataBlock + b), block);
  }
  const std::size_t entries = (blocks + 7) / 8;
  for (std::size_t k = 0; k < entries; ++k) {
    std::vector<uint16_t> map;
    for (std::size_t b = k * 8; b < std::min(blocks, (k + 1) * 8); ++b)
      map.push_back(static_cast<uint16_t>(firstDataBlock + b));
    const bool last = k + 1 == entries;
    const std::size_t inEntry = last ? bytes.size() - k * 32768 : 32768;
    const std::size_t extent = k * 2 + (inEntry - 1) / 16384;
    const std::size_t inExtent = inEntry - (inEntry - 1) / 16384 * 16384;
    const uint8_t records = static_cast<uint8_t>((inExtent + 127) / 128);
    const uint8_t byteCount = last ? static_cast<uint8_t>(bytes.size() % 128) : 0;
    const uint8_t low = static_cast<uint8_t>(layout == Layout::standard ? extent % 32 : extent);
    std::vector<uint8_t> entry = testing::makeEntry(0, "BIG     BIN", low, byteCount, records, map, true);
    entry[14] = static_cast<uint8_t>(layout == Layout::standard ? extent / 32 : 0);
    host.putEntry(0, static_cast<uint16_t>(k), entry);
  }
}

uint32_t listedSize(const char* path) {
  SearchRecord record;
  EXPECT_EQ(findFirst(path, 0, record), 0);
  return record.size();
}

TEST(ZebExtentLayout, TheLayerWritesTheStandardLayout) {
  FakeHost host;
  host.addZebDrive(0, testing::hd4mFormat(), {}, false);
  const std::vector<uint8_t> bytes = patternBytes(bigSize, 11);
  writeWholeFile("A:BIG.BIN", bytes);
  // Entry 16 holds logical extents 32 and 33, entry 18 the last one, 36.
  std::vector<int> numbers;
  for (uint16_t i = 0; i < 19; ++i) {
    const std::vector<uint8_t> e = host.entry(0, i);
    ASSERT_EQ(e[0], 0) << i;
    EXPECT_LT(e[12], 32) << i;
    numbers.push_back(e[14] * 32 + e[12]);
  }
  EXPECT_EQ(numbers[15], 31);
  EXPECT_EQ(numbers[16], 33);
  EXPECT_EQ(numbers[18], 36);
  EXPECT_EQ(host.entry(0, 19)[0], 0xE5);
  EXPECT_EQ(searchNames("A:*.*"), std::vector<std::string>{"BIG.BIN"});
  EXPECT_EQ(listedSize("A:BIG.BIN"), bigSize);
  EXPECT_EQ(readWholeFile("A:BIG.BIN"), bytes);
}

TEST(ZebExtentLayout, BothLayoutsReadListAppendAndDeleteAlike) {
  for (const Layout layout : {Layout::standard, Layout::byte12Alone}) {
    SCOPED_TRACE(layout == Layout::standard ? "standard" : "byte 12 alone");
    FakeHost host;
    host.addZebDrive(0, testing::hd4mFormat(), {}, false);
    uint16_t free = 0, bytesPerSector = 0, total = 0;
    diskFreeSpace(1, free, bytesPerSector, total);
    std::vector<uint8_t> bytes = patternBytes(bigSize, 12);
    placeBigFile(host, bytes, layout);
    host.setMediaChanged(0);
    EXPECT_EQ(searchNames("A:*.*"), std::vector<std::string>{"BIG.BIN"});
    EXPECT_EQ(listedSize("A:BIG.BIN"), bigSize);
    EXPECT_EQ(readWholeFile("A:BIG.BIN", 5000), bytes);

    // Added to at the end: the last entry found by its whole number, the new one in the
    // standard layout after it.
    const std::vector<uint8_t> more = patternBytes(40000, 13);
    ASSERT_EQ(fileOpen("A:BIG.BIN", 1), zebWriterHandle);
    fileSeek(zebWriterHandle, 0, 2);
    ASSERT_EQ(fileWrite(zebWriterHandle, more.data(), 40000), 40000);
    ASSERT_EQ(fileClose(zebWriterHandle), 0);
    bytes.insert(bytes.end(), more.begin(), more.end());
    EXPECT_EQ(listedSize("A:BIG.BIN"), bytes.size());
    EXPECT_EQ(readWholeFile("A:BIG.BIN"), bytes);

    EXPECT_EQ(fileDelete("A:BIG.BIN"), 0);
    uint16_t after = 0;
    diskFreeSpace(1, after, bytesPerSector, total);
    EXPECT_EQ(after, free);
  }
}

}  // namespace
}  // namespace zebsh
