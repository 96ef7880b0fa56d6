// Helpers for the ZEB image tests: a fresh directory per test, and whole files as byte strings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/zeb/disk_image.h"
#include "support/temp_directory.h"

namespace zebsh::platform::testing {

using zebsh::testing::readFile;

class ImageDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return (directory_ / name).string(); }

 private:
  std::filesystem::path directory_;
};

void writeFile(const std::string& path, const std::string& bytes);

// The options of a writable drive on path with a named format.
ZebDriveOptions driveOn(const std::string& path, const std::string& format);

// Byte offset of (track, logical sector) in an image of geometry g, worked out from the skew
// order the format documents rather than from the code under test.
uint64_t sectorOffset(const ZebGeometry& g, const std::vector<int>& physicalOrder, int track, int sector);

// A file entry of user 0: the 11 name bytes, extent bytes 12 and 14, record count and blocks, in
// the map width of g (byte count 0).
std::vector<uint8_t> fileEntry(const ZebGeometry& g, const std::string& name11, uint8_t extent,
                               uint8_t records, const std::vector<uint16_t>& blocks, uint8_t extentHigh = 0);

// Puts entries (place, 32 bytes) into the first directory block of the image, written through
// the disk as the shell writes it (skew included).
void putEntries(const std::string& image, const ZebGeometry& g,
                const std::vector<std::pair<int, std::vector<uint8_t>>>& entries);

// The 8in-sssd physical order of logical sectors 0 to 25.
const std::vector<int>& sssdOrder();

}  // namespace zebsh::platform::testing
