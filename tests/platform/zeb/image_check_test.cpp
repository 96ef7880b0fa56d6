#include "platform/zeb/image_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/zeb/disk_image.h"
#include "platform/zeb/image_file.h"
#include "platform/zeb/image_test_support.h"

namespace zebsh::platform {
namespace {

using testing::fileEntry;
using testing::putEntries;
using testing::readFile;
using testing::writeFile;

std::string fixture(const std::string& name) { return std::string(ZEBSH_FIXTURE_DIR) + "/zeb/" + name; }

// The options --zeb gives for "X=path" and the settings after it.
ZebDriveOptions optionsFor(const std::string& path, const std::string& settings = "") {
  char letter = 0;
  ZebDriveOptions options;
  EXPECT_EQ(parseZebDriveOption("A=" + path + settings, letter, options), "");
  return options;
}

class ImageCheckTest : public testing::ImageDirectoryTest {
 protected:
  // A copy of a fixture image, to change or grow.
  std::string copyOf(const std::string& name) {
    const std::string copy = path(name);
    writeFile(copy, readFile(fixture(name)));
    return copy;
  }
};

TEST_F(ImageCheckTest, WhatCannotBeOpenedAsAnImageIsRefused) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(path("dir"));
  struct Case {
    std::string image, settings, says;
  };
  for (const Case& c :
       {Case{path("nosuch.img"), "", "does not exist"},
        Case{path("nosuch.img"), ",ro,format=hd-4m", "does not exist"},
        Case{path("dir"), "", "cannot open ZEB image"}, Case{path("dir"), ",ro", "not a regular file"},
        Case{path("fifo"), ",format=8in-sssd", "not a regular file"}}) {
    SCOPED_TRACE(c.image + c.settings);
    ZebDriveOptions options = optionsFor(c.image, c.settings);
    const std::string message = checkZebImage(options);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find(c.image), std::string::npos) << message;
  }
}

TEST_F(ImageCheckTest, AnImageMountedWritableElsewhereIsRefusedExceptReadOnly) {
  const std::string image = copyOf("8in-sssd.img");
  ZebDiskImage other(optionsFor(image, ",format=8in-sssd"));
  ASSERT_EQ(other.mount(), "");
  ASSERT_TRUE(other.writable());

  ZebDriveOptions writable = optionsFor(image);
  EXPECT_NE(checkZebImage(writable).find("mounted writable"), std::string::npos);
  ZebDriveOptions readOnly = optionsFor(image, ",ro");
  EXPECT_EQ(checkZebImage(readOnly), "");

  // The program says so on standard error and ends as for a bad command line.
  const std::string errors = path("errors");
  const std::string command = std::string("XDG_DATA_HOME=") + path("data") +
                              " XDG_RUNTIME_DIR=" + path("run") + " " + ZEBSH_BINARY + " --zeb A=" + image +
                              " /C dir a: </dev/null >/dev/null 2>" + errors;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(readFile(errors).find("cannot be mounted writable: another process has it mounted writable"),
            std::string::npos)
      << readFile(errors);
}

// What an image mounted without options is taken as: the format's name, or the refusal.
std::string takenAs(const std::string& image) {
  ZebDriveOptions options = optionsFor(image, ",ro");
  const std::string message = checkZebImage(options);
  return message.empty() ? options.geometry.name : message;
}

TEST_F(ImageCheckTest, EveryImageMkimageMakesMountsAgainAsItsFormat) {
  for (const ZebGeometry& g : knownFormats()) {
    for (const bool stamps : {false, true}) {
      for (const char* label : {"", "WORK"}) {
        for (const bool withFiles : {false, true}) {
          SCOPED_TRACE(g.name + (stamps ? " stamps" : "") + label + (withFiles ? " files" : ""));
          const std::string image = path("made.img");
          std::filesystem::remove(image);
          ASSERT_EQ(makeImage(image, g, label, !stamps), "");
          const auto first = g.directoryBlocks();
          const auto recordsOfBlock = static_cast<uint8_t>(g.blockSize / 128);
          // One block, and a file of two blocks; entry 3 is a stamp entry's place.
          if (withFiles)
            putEntries(
                image, g,
                {{1, fileEntry(g, "ONE     TXT", 0, recordsOfBlock, {first})},
                 {2, fileEntry(g, "TWO     DAT", 0, static_cast<uint8_t>(std::min(128, 2 * recordsOfBlock)),
                               {static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)})}});
          EXPECT_EQ(takenAs(image), g.name);
        }
      }
    }
  }
}

TEST_F(ImageCheckTest, ADirectoryThatDecodesInTwoGeometriesIsTakenOnlyAsTheConsistentOne) {
  // Two disks of the 4 MB hard disk with 128-byte sectors and 2 KiB blocks. Their directories
  // read the same with hd-4m's geometry (no reserved tracks, word maps), which has 4 KiB blocks.
  const ZebGeometry& g = *findFormat("hd-4m-128");
  const std::string macros = path("macros.img");
  ASSERT_EQ(makeImage(macros, g, "", false), "");
  // MACRO.LIB: 20,096 bytes = 157 records, 8 blocks in its first entry and 2 in its second;
  // SURVEY.MAC: 14,592 bytes = 114 records in 8 blocks (7.1 needed: the last is partly used).
  putEntries(macros, g,
             {{0, fileEntry(g, "MACRO   LIB", 0, 128, {16, 17, 18, 19, 20, 21, 22, 23})},
              {1, fileEntry(g, "MACRO   LIB", 1, 29, {24, 25})},
              {2, fileEntry(g, "SURVEY  MAC", 0, 114, {26, 27, 28, 29, 30, 31, 32, 33})}});
  // The sister disk: a file whose blocks lie past hd-4m's last block.
  const std::string sister = path("sister.img");
  ASSERT_EQ(makeImage(sister, g, "", false), "");
  putEntries(sister, g, {{0, fileEntry(g, "DATA    BIN", 0, 16, {2000})}});
  for (const std::string& image : {macros, sister}) {
    SCOPED_TRACE(image);
    EXPECT_EQ(takenAs(image), "hd-4m-128");
    // Cut short within its last block, it is still no hd-4m image (whose size it then has too).
    const std::string cut = path("cut.img");
    writeFile(cut, readFile(image).substr(0, image == macros ? 34 * 2048 - 1024 : 2001 * 2048 - 512));
    EXPECT_EQ(takenAs(cut), "hd-4m-128");
  }
  // Why hd-4m does not fit: its first entry holds twice the blocks its records need there.
  std::string error;
  const ImageFile file = ImageFile::open(macros, ImageFile::Access::readOnly, error);
  ZebDriveOptions options = optionsFor(macros, ",ro");
  const Recognition found = recogniseFormat(file, g.geometryBytes(), options);
  for (const FormatTrial& trial : found.trials) {
    if (trial.geometry.name == "hd-4m") {
      EXPECT_NE(trial.reading.firstAgainstGeometry(), nullptr);
      EXPECT_NE(trial.reading.findings.front().text.find("holds 8 blocks, its 128 records need 4"),
                std::string::npos)
          << trial.reading.findings.front().text;
    }
  }
}

TEST_F(ImageCheckTest, AShortImageIsTakenOnlyWhenItEndsWithinItsLastBlock) {
  const ZebGeometry& sssd = *findFormat("8in-sssd");
  // The old formatters' short images: up to the directory's tracks, then grown block by block.
  const std::string fresh = path("fresh.img");
  ASSERT_EQ(makeImage(path("whole.img"), sssd, "", true), "");
  writeFile(fresh, readFile(path("whole.img")).substr(0, sssd.bytesThroughDirectory()));
  EXPECT_EQ(takenAs(fresh), "8in-sssd");
  EXPECT_EQ(takenAs(fixture("8in-sssd.img")), "8in-sssd");
  // A fresh hd-4m image of the old short kind ends where a fresh hd-4m-128 one ends, with the
  // same bytes: nothing tells the two apart.
  ASSERT_EQ(makeImage(path("hd.img"), *findFormat("hd-4m"), "", false), "");
  writeFile(fresh, readFile(path("hd.img")).substr(0, findFormat("hd-4m")->bytesThroughDirectory()));
  EXPECT_NE(takenAs(fresh).find("fits several formats (hd-4m, hd-4m-128)"), std::string::npos)
      << takenAs(fresh);
  // Grown past the last block its directory names (a deleted file's blocks, or a medium of its
  // own): nothing says which disk it is.
  const std::string grown = path("grown.img");
  writeFile(grown, readFile(fixture("8in-sssd.img")) + std::string(3328, '\xE5'));
  EXPECT_NE(takenAs(grown).find("fits none of the formats of its size"), std::string::npos) << takenAs(grown);
  // A whole 40-track disk made with tracks=40, empty or holding a file, is no short 77-track one.
  ZebGeometry forty = sssd;
  forty.tracks = 40;
  forty.name = "custom";
  const std::string small = path("forty.img");
  ASSERT_EQ(makeImage(small, forty, "", false), "");
  const std::string message = takenAs(small);
  EXPECT_NE(message.find("format=NAME or the geometry"), std::string::npos) << message;
  putEntries(small, forty, {{0, fileEntry(forty, "A       TXT", 0, 8, {2})}});
  EXPECT_NE(takenAs(small).find("format=NAME or the geometry"), std::string::npos);
  ZebDriveOptions given = optionsFor(small, ",ro,tracks=40");
  std::string warning;
  EXPECT_EQ(checkZebImage(given, &warning), "");
  EXPECT_EQ(given.geometry.tracks, 40);
  EXPECT_EQ(warning, "");
}

TEST_F(ImageCheckTest, NoneOrSeveralFormatsFittingIsRefusedWithTheCandidates) {
  const std::string zeros = path("zeros.img");
  writeFile(zeros, std::string(findFormat("8in-sssd")->geometryBytes(), '\0'));
  const std::string odd = path("odd.img");
  writeFile(odd, std::string(20000, '\xE5'));  // no whole number of any format's sectors past 9984
  // A block number past the end of the 8in-sssd medium in the first entry's block map.
  const std::string damaged = copyOf("8in-sssd.img");
  std::string bytes = readFile(damaged);
  const std::size_t entry = bytes.find("NOTES   TXT") - 1;
  ASSERT_NE(entry + 1, std::string::npos);
  bytes[entry + 16] = static_cast<char>(250);
  writeFile(damaged, bytes);
  // The short hd-4m fixture: a 5in-hd-1200k disk has the same directory start, block size and
  // block maps, and the image ends within the last block both readings name.
  struct Case {
    std::string image, says;
  };
  for (const Case& c :
       {Case{zeros, "its directory fits none of the formats of its size (8in-sssd"},
        Case{odd, "has the size of no known format"},
        Case{damaged,
             "8in-sssd: entry 1 (NOTES.TXT, user 0): names block 250, past the medium's last block 242"},
        Case{fixture("hd-4m.img"), "fits several formats (hd-4m, 5in-hd-1200k)"}}) {
    SCOPED_TRACE(c.image);
    ZebDriveOptions options = optionsFor(c.image, ",ro");
    const std::string message = checkZebImage(options);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find("format=NAME"), std::string::npos) << message;
  }
  // A format given is taken as it is: the damaged disk can be mounted to save what it holds,
  // with a warning that names the first inconsistency.
  ZebDriveOptions given = optionsFor(damaged, ",format=8in-sssd");
  std::string warning;
  EXPECT_EQ(checkZebImage(given, &warning), "");
  EXPECT_NE(warning.find("NOTES.TXT, user 0): names block 250"), std::string::npos) << warning;
  ZebDriveOptions sound = optionsFor(fixture("hd-4m.img"), ",ro,format=hd-4m");
  warning.clear();
  EXPECT_EQ(checkZebImage(sound, &warning), "");
  EXPECT_EQ(warning, "");
}

TEST_F(ImageCheckTest, AnImageLargerThanItsGeometryNeedsAnOffsetOrForce) {
  const std::string image = copyOf("8in-sssd.img");
  const uint64_t geometryBytes = findFormat("8in-sssd")->geometryBytes();
  std::filesystem::resize_file(image, geometryBytes + 512);
  ZebDriveOptions plain = optionsFor(image, ",format=8in-sssd");
  EXPECT_NE(checkZebImage(plain).find("more than the 256256 of its geometry"), std::string::npos);
  ZebDriveOptions forced = optionsFor(image, ",format=8in-sssd,force");
  EXPECT_EQ(checkZebImage(forced), "");

  // 512 bytes of a header in front: with the offset the format is found behind it.
  const std::string headed = path("headed.img");
  writeFile(headed, std::string(512, 'H') + readFile(fixture("8in-sssd.img")));
  ZebDriveOptions withOffset = optionsFor(headed, ",offset=512,ro");
  ASSERT_EQ(checkZebImage(withOffset), "");
  EXPECT_EQ(withOffset.geometry.name, "8in-sssd");
  EXPECT_EQ(withOffset.geometry.offset, 512u);
  ZebDriveOptions withoutOffset = optionsFor(headed, ",ro");
  EXPECT_NE(checkZebImage(withoutOffset), "");
}

}  // namespace
}  // namespace zebsh::platform
