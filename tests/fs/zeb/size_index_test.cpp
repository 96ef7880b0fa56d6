// File sizes in listings: every size a listing shows is the one a walk of the directory gives,
// however the sizes are found, and the directory is not read again for each file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::makeEntry;
using Listing = std::vector<std::pair<std::string, uint32_t>>;

Listing listWithSizes(const std::string& pattern) {
  Listing found;
  SearchRecord record;
  for (ErrorCode r = findFirst(pattern.c_str(), attrSystem, record); r == 0; r = findNext(record)) {
    found.emplace_back(record.name(), record.size());
  }
  return found;
}

int diskReads(const FakeHost& host) {
  int n = 0;
  for (const auto& call : host.diskCalls) n += call.function == 0x0A;
  return n;
}

std::vector<uint8_t> withBit(std::vector<uint8_t> entry, int byte) {
  entry[byte] |= 0x80;
  return entry;
}

TEST(ZebListingSizes, EverySizeCountsEachEntryOfItsFileAndUserOnly) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  const std::vector<uint16_t> full = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  host.putEntry(0, 0, makeEntry(0, "FIRST   TXT", 0, 0, 1, {2}, false));
  // The later extent first; bit 7 set in a byte of one entry's name (the read-only bit in the
  // other's) still names the same file.
  host.putEntry(0, 1, withBit(makeEntry(0, "MULTI   BIN", 1, 5, 3, {20}, false), 1));
  host.putEntry(0, 2, withBit(makeEntry(0, "MULTI   BIN", 0, 0, 128, full, false), 9));
  // Another user's file of the same name.
  host.putEntry(0, 3, makeEntry(3, "MULTI   BIN", 0, 0, 2, {21}, false));
  host.putEntry(0, 4, makeEntry(0, "SHORT   DAT", 0, 100, 1, {22}, false));
  host.putEntry(0, 40, makeEntry(0, "LAST    TXT", 0, 0, 2, {23}, false));  // in the second block
  const Listing expected = {
      {"FIRST.TXT", 128}, {"MULTI.BIN", 16384 + 3 * 128 - 128 + 5}, {"SHORT.DAT", 100}, {"LAST.TXT", 256}};
  EXPECT_EQ(listWithSizes("A:*.*"), expected);
  EXPECT_EQ(listWithSizes("A:*.*"), expected);
}

// The 4 MiB format: a directory of eight blocks, twice what the layer's own cache holds.
class ZebLargeListing : public ::testing::Test {
 protected:
  void SetUp() override {
    host.addZebDrive(1, testing::hd4mFormat());
    for (int n = 0; n < 40; ++n) {
      testing::writeWholeFile("B:F" + std::to_string(n), testing::patternBytes(n * 100u + 1, n));
    }
  }
  Listing expected() const {
    Listing sizes;
    for (int n = 0; n < 40; ++n) sizes.emplace_back("F" + std::to_string(n), n * 100u + 1);
    return sizes;
  }
  FakeHost host;
};

TEST_F(ZebLargeListing, ReadsTheDirectoryAFewTimesNotOncePerFile) {
  host.diskCalls.clear();
  EXPECT_EQ(listWithSizes("B:*.*"), expected());
  // Eight directory blocks: a walk for the listing, one for the first size, one for the rest.
  EXPECT_LE(diskReads(host), 3 * 8);
}

TEST_F(ZebLargeListing, SizesFollowEveryWriteAndMediumChange) {
  EXPECT_EQ(listWithSizes("B:*.*"), expected());
  testing::writeWholeFile("B:F7", testing::patternBytes(9000, 1));
  Listing sizes = expected();
  sizes[7].second = 9000;
  EXPECT_EQ(listWithSizes("B:*.*"), sizes);
  ASSERT_EQ(fileDelete("B:F3"), 0);
  sizes.erase(sizes.begin() + 3);
  EXPECT_EQ(listWithSizes("B:*.*"), sizes);
  // Another process gives F9 a record more, in a block of the directory.
  auto nameAt = [&](uint16_t index) {
    const std::vector<uint8_t> entry = host.entry(1, index);
    return std::string(entry.begin() + 1, entry.begin() + 12);
  };
  uint16_t at = 0;
  while (at < 1023 && nameAt(at) != "F9         ") ++at;
  std::vector<uint8_t> f9 = host.entry(1, at);
  ASSERT_EQ(nameAt(at), "F9         ");
  f9[15] = static_cast<uint8_t>(f9[15] + 1);
  host.putEntry(1, at, f9);
  host.setMediaChanged(1);
  sizes[8].second = 901 + 128;
  EXPECT_EQ(listWithSizes("B:*.*"), sizes);
}

TEST_F(ZebLargeListing, AFaultyDirectoryBlockIsReportedForEverySizeAsAWalkWouldMeetIt) {
  // Block 6 of the directory: sectors 48 to 55, on track 1.
  host.addFault(1, {1, 16, false, 0x1001, -1});
  host.keys = std::string(200, 'i');
  EXPECT_EQ(listWithSizes("B:*.*"), expected());
  const std::string out = host.output();
  int dialogues = 0;
  for (auto at = out.find("Data error reading drive B"); at != std::string::npos;
       at = out.find("Data error reading drive B", at + 1)) {
    ++dialogues;
  }
  // Each of the 40 sizes walks the directory through block 6, and so does the listing itself.
  EXPECT_EQ(dialogues, 41);
}

}  // namespace
}  // namespace zebsh
