// Files and drives for the COPY tests: contents that show a lost, moved or changed byte, and the
// count line COPY ends with.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/zeb/disk_image.h"
#include "support/shell_harness.h"

namespace zebsh::testing {

// Sizes around the 128-byte record, 1 KiB and 4 KiB blocks and the 16 KiB extent, and a file of
// several extents.
inline const std::vector<std::size_t>& boundarySizes() {
  static const std::vector<std::size_t> sizes = {0,    1,     127,   128,   129,   1023, 1024,
                                                 1025, 16383, 16384, 16385, 40961, 70000};
  return sizes;
}

// Bytes that differ from position to position and from file to file, with Ctrl-Z (1Ah) bytes
// and bytes above 7Fh among them, so a binary copy that stops early, shifts or masks shows.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u ^ (seed * 2654435761u) ^ static_cast<uint32_t>(size);
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(i % 97 == 50 ? 0x1A : x & 0xFF);
  }
  return bytes;
}

inline std::string sizedName(std::size_t size) { return "f" + std::to_string(size) + ".dat"; }

// A host file time from a local date and time, as the DOS clock gives it.
inline std::filesystem::file_time_type localFileTime(int year, int month, int day, int hour, int minute,
                                                     int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

// The harness clock stands at 1991-05-06 07:08:09; a file stamped "now" carries that time.
inline std::filesystem::file_time_type harnessNow() { return localFileTime(1991, 5, 6, 7, 8, 9); }

inline bool nearlyAt(std::filesystem::file_time_type actual, std::filesystem::file_time_type expected) {
  return std::chrono::abs(actual - expected) <= std::chrono::seconds(2);
}

// The line COPY ends with.
inline std::string countLine(int copied) {
  std::string number = std::to_string(copied);
  return std::string(8 - number.size(), ' ') + number + " Fil(er) kopieret\r\n";
}

// A ZEB drive on a small image of its own geometry (the 8-inch format with fewer tracks or a
// chosen number of directory entries).
inline std::filesystem::path addCustomZebDrive(ShellHarness& harness, char letter, uint16_t tracks,
                                               uint16_t directoryEntries = 64) {
  platform::ZebGeometry geometry = *platform::findFormat("8in-sssd");
  geometry.name = "custom";
  geometry.tracks = tracks;
  geometry.directoryEntries = directoryEntries;
  const std::filesystem::path image = harness.root() / (std::string("custom-") + letter + ".img");
  EXPECT_EQ(platform::makeImage(image.string(), geometry, "", false), "");
  platform::ZebDriveSpec spec;
  spec.letter = letter;
  spec.options.imagePath = image.string();
  spec.options.geometry = geometry;
  harness.config().zebDrives.push_back(spec);
  return image;
}

}  // namespace zebsh::testing
