// Images of many geometries, written through the layer with the geometry given, then mounted
// without it: the format search refuses the image, or what it finds shows the same files with
// the same bytes. Never another listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "fs/platform_layer.h"
#include "platform/zeb/disk_image.h"
#include "platform/zeb/image_check.h"
#include "support/shell_harness.h"

namespace zebsh {
namespace {

using platform::ZebGeometry;
using testing::patternBytes;

struct Written {
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> contents;
};

// Files of several sizes (none, part of a record, a block's worth, across extents) as far as the
// disk holds them.
Written writeFiles(testing::ShellHarness& harness, const ZebGeometry& g) {
  const uint64_t room = uint64_t{g.highestBlock() + 1u - g.directoryBlocks()} * g.blockSize;
  Written written;
  uint64_t used = 0, entries = 0;
  testing::PlatformLayer layer(harness);
  int index = 0;
  const uint64_t entryBytes = uint64_t{g.wideBlockMap() ? 8u : 16u} * g.blockSize;
  // A stamp entry takes every fourth place.
  const uint64_t places = g.directoryEntries * uint64_t{3} / 4;
  for (const uint64_t size : {uint64_t{0}, uint64_t{100}, uint64_t{g.blockSize}, uint64_t{40000}, room / 3}) {
    // One block and one entry more than the bytes need, as the old writer took them.
    const uint64_t blocks = (size + g.blockSize - 1) / g.blockSize + 1;
    const uint64_t entriesNeeded = size / entryBytes + 2;
    if ((used + blocks) * g.blockSize > room || entries + entriesNeeded > places) break;
    entries += entriesNeeded;
    used += blocks;
    const std::string name = "F" + std::to_string(index++) + ".DAT";
    written.names.push_back(name);
    written.contents.push_back(patternBytes(static_cast<std::size_t>(size), static_cast<uint32_t>(index)));
    testing::writeWholeFile("A:" + name, written.contents.back());
  }
  EXPECT_EQ(testing::searchNames("A:*.*"), written.names);
  return written;
}

std::string wholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A random geometry that validate() accepts, kept to a few megabytes.
ZebGeometry randomGeometry(std::mt19937& random) {
  for (;;) {
    ZebGeometry g;
    g.name = "custom";
    g.sectorSize = static_cast<uint16_t>(128u << (random() % 4));
    g.blockSize = static_cast<uint16_t>(1024u << (random() % 5));
    g.sectorsPerTrack = static_cast<uint16_t>(4 + random() % 60);
    g.reservedTracks = static_cast<uint16_t>(random() % 4);
    g.tracks = static_cast<uint16_t>(g.reservedTracks + 8 + random() % 300);
    g.directoryEntries = static_cast<uint16_t>(32u << (random() % 7));
    g.skew = random() % 2 == 0 ? 0 : static_cast<uint16_t>(random() % g.sectorsPerTrack);
    if (g.validate().empty() && g.geometryBytes() <= (uint64_t{6} << 20)) return g;
  }
}

TEST(GeometryDetection, AnImageMountedWithoutItsGeometryIsRefusedOrReadTheSame) {
  std::mt19937 random(2024);
  std::vector<ZebGeometry> geometries;
  // The named formats given as settings, so that they are found only by detection.
  for (ZebGeometry g : platform::knownFormats()) {
    if (g.geometryBytes() > (uint64_t{6} << 20)) continue;
    g.name = "custom";
    geometries.push_back(g);
  }
  const std::size_t named = geometries.size();
  for (int i = 0; i < 24; ++i) geometries.push_back(randomGeometry(random));
  for (std::size_t i = 0; i < geometries.size(); ++i) {
    const ZebGeometry& g = geometries[i];
    const bool stamps = i % 2 == 0;
    SCOPED_TRACE(std::to_string(g.sectorSize) + "," + std::to_string(g.sectorsPerTrack) + "," +
                 std::to_string(g.tracks) + "," + std::to_string(g.reservedTracks) + "," +
                 std::to_string(g.blockSize) + "," + std::to_string(g.directoryEntries) + "," +
                 std::to_string(g.skew) + (stamps ? " stamps" : ""));
    testing::ShellHarness harness;
    const std::filesystem::path image = harness.root() / "g.img";
    ASSERT_EQ(platform::makeImage(image.string(), g, "", !stamps), "");
    platform::ZebDriveSpec spec;
    spec.options.imagePath = image.string();
    spec.options.geometry = g;
    spec.options.geometryGiven = true;
    harness.config().zebDrives.push_back(spec);
    const Written written = writeFiles(harness, g);

    // Whole, then cut short after its last byte that is not filler, as other tools leave it.
    const std::string whole = wholeFile(image);
    const std::size_t last = whole.find_last_not_of('\xE5');
    const std::size_t cut = last == std::string::npos ? 0 : (last / g.sectorSize + 1) * g.sectorSize;
    for (const bool isShort : {false, true}) {
      SCOPED_TRACE(isShort ? "short" : "whole");
      if (isShort) std::filesystem::resize_file(image, std::max<uint64_t>(cut, g.bytesThroughDirectory()));
      platform::ZebDriveOptions plain;
      plain.imagePath = image.string();
      plain.readOnly = true;
      const std::string refusal = platform::checkZebImage(plain);
      // A whole image of a named format's size is that format.
      if (i < named && !isShort) {
        EXPECT_EQ(refusal, "");
      }
      if (!refusal.empty()) continue;
      harness.config().zebDrives.back().options.geometry = plain.geometry;
      harness.config().zebDrives.back().options.readOnly = true;
      testing::PlatformLayer again(harness);
      EXPECT_EQ(testing::searchNames("A:*.*"), written.names) << "taken as " << plain.geometry.name;
      for (std::size_t f = 0; f < written.names.size(); ++f) {
        EXPECT_EQ(testing::readWholeFile("A:" + written.names[f]), written.contents[f]) << written.names[f];
      }
    }
  }
}

}  // namespace
}  // namespace zebsh
