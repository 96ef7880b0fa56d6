// The images written by an independent implementation of the format, read exactly as their
// manifest lists them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "fs/platform_layer.h"
#include "fs/sha256.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"
#include "support/shell_harness.h"

namespace zebsh {
namespace {

using testing::FakeHost;

// Parses the section of MANIFEST.md that belongs to one disk image, then walks the image on drive
// A through the shell's own search and read calls and compares what comes back. checkManifestFiles
// is shared by two tests, which differ in how the image is mounted: on a FakeHost, or on a
// ShellHarness with a PlatformLayer. It needs the drive mounted beforehand and selects files
// through the global shell.currentUser. The last test checks the digest helper that the content
// comparison relies on.
const std::string fixtureDir = std::string(ZEBSH_SOURCE_DIR) + "/tests/fixtures/zeb/";

// Field order matters: parseRow fills this by position from the cells of a table row.
struct ManifestFile {
  std::string name;
  int user = 0;
  uint32_t size = 0;
  std::string attributes;
  std::string sha256;
};

// One label and one stamp serve the whole image, so every file in it is expected to carry the same
// date and time.
struct ManifestImage {
  std::string label;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::vector<ManifestFile> files;
};

// Strips spaces only, not tabs. "  a b " gives first 2 and last 4, so three characters, "a b";
// text of nothing but spaces gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The table row of one file: name, user, bytes, attributes, sha256.
bool parseRow(const std::string& line, ManifestFile& file) {
  std::vector<std::string> cells;
  std::stringstream row(line);
  for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
  // The leading '|' yields an empty cells[0], and nothing follows the closing one, so five columns
  // make six cells. Headings, separators and prose fail here, the digest length of 64 being the
  // strictest test.
  if (cells.size() != 6 || cells[5].size() != 64 || cells[1] == "name" || cells[1].empty()) return false;
  if (cells[2].find_first_not_of("0123456789") != std::string::npos) return false;
  file = {cells[1], std::stoi(cells[2]), static_cast<uint32_t>(std::stoul(cells[3])), cells[4], cells[5]};
  return true;
}

ManifestImage readManifest(const std::string& image) {
  std::ifstream in(fixtureDir + "MANIFEST.md");
  ManifestImage result;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    // A section runs to the next "## " line; a "### " heading does not match and leaves it open.
    if (line.rfind("## ", 0) == 0) inSection = line == "## " + image;
    if (!inSection) continue;
    // The 16 skipped below is the length of the searched phrase, as 17 is for the label.
    if (const std::size_t at = line.find("update stamp is "); at != std::string::npos) {
      std::sscanf(line.c_str() + at + 16, "%d-%d-%d %d:%d", &result.year, &result.month, &result.day,
                  &result.hour, &result.minute);
    }
    // The label ends at the first '.' after the phrase, or at the end of the line if there is
    // none.
    if (const std::size_t at = line.find("Directory label: "); at != std::string::npos) {
      result.label = line.substr(at + 17, line.find('.', at) - at - 17);
    }
    ManifestFile file;
    if (parseRow(line, file)) result.files.push_back(file);
  }
  return result;
}

std::vector<uint8_t> readImage(const std::string& image) {
  std::ifstream in(fixtureDir + image, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Drive A holds the image: every manifest file, for its user, with its size, attributes, stamp
// and content, and no other file for any user.
void checkManifestFiles(const ManifestImage& manifest) {
  // Packed as year since 1980, month and day in 7, 4 and 5 bits: 1985-03-07 gives 2560 + 96 + 7 =
  // 2663. The time below leaves its low five bits, the seconds, at zero.
  const uint16_t stampDate =
      static_cast<uint16_t>((manifest.year - 1980) << 9 | manifest.month << 5 | manifest.day);
  const uint16_t stampTime = static_cast<uint16_t>(manifest.hour << 11 | manifest.minute << 5);
  SearchRecord record;
  ASSERT_EQ(findFirst("A:*.*", attrVolume, record), 0);
  EXPECT_EQ(record.name(), manifest.label);
  for (const ManifestFile& file : manifest.files) {
    SCOPED_TRACE(file.name);
    // Set before the search and the read, since both look for the file under the current user.
    shell.currentUser = static_cast<uint8_t>(file.user);
    const std::string path = "A:" + file.name;
    ASSERT_EQ(findFirst(path.c_str(), attrSystem, record), 0);
    EXPECT_EQ(record.size(), file.size);
    const uint8_t attributes = file.attributes == "system"      ? attrSystem
                               : file.attributes == "read-only" ? attrReadOnly
                                                                : 0;
    EXPECT_EQ(record.attribute(), attributes);
    EXPECT_EQ(record.date(), stampDate);
    EXPECT_EQ(record.time(), stampTime);
    const std::vector<uint8_t> content = testing::readWholeFile(path, 1000);
    // Counts the bytes actually read, whereas the earlier size check covers only the directory
    // record.
    EXPECT_EQ(content.size(), file.size);
    EXPECT_EQ(testing::sha256Hex(content), file.sha256);
  }
  // Counting per user exposes files the manifest lacks, including under users for whom it lists
  // none and zero is expected.
  for (int user = 0; user < 16; ++user) {
    shell.currentUser = static_cast<uint8_t>(user);
    std::size_t listed = 0;
    for (const ManifestFile& file : manifest.files) listed += file.user == user;
    EXPECT_EQ(testing::searchNames("A:*.*", attrSystem).size(), listed) << "user " << user;
  }
  shell.currentUser = 0;
}

// The file count is held here apart from the manifest, so a section that parses to nothing fails
// instead of passing with nothing compared.
const struct {
  const char* image;
  const char* format;
  testing::FakeGeometry geometry;
  std::size_t files;
} fixtureImages[] = {{"8in-sssd.img", "8in-sssd", testing::sssd8Format(), 8},
                     {"hd-4m.img", "hd-4m", testing::hd4mFormat(), 4}};

TEST(FixtureImages, ReadAsTheirManifestSays) {
  for (const auto& fixture : fixtureImages) {
    SCOPED_TRACE(fixture.image);
    const ManifestImage manifest = readManifest(fixture.image);
    ASSERT_EQ(manifest.files.size(), fixture.files);
    FakeHost host;
    host.addZebImage(0, fixture.geometry, readImage(fixture.image));
    checkManifestFiles(manifest);
    EXPECT_FALSE(host.keysRanOut);
    EXPECT_TRUE(host.console().empty()) << host.console();
  }
}

// The same images on the real platform's disk images, with its geometry and skew.
TEST(FixtureImages, ReadAsTheirManifestSaysOnThePlatform) {
  for (const auto& fixture : fixtureImages) {
    SCOPED_TRACE(fixture.image);
    testing::ShellHarness harness;
    harness.addZebImage('A', testing::fixturePath(std::string("zeb/") + fixture.image), fixture.format);
    testing::PlatformLayer layer(harness);
    checkManifestFiles(readManifest(fixture.image));
    EXPECT_EQ(layer.consoleOutput(), "");
  }
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(testing::sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string abc = "abc";
  EXPECT_EQ(testing::sha256Hex(std::vector<uint8_t>(abc.begin(), abc.end())),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace zebsh
