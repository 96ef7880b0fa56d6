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

TEST_F(ImageCheckTest, TheFormatIsFoundBySizeAndDirectory) {
  const std::string fullHd = copyOf("hd-4m.img");
  std::filesystem::resize_file(fullHd, findFormat("hd-4m")->geometryBytes());
  const std::string fullSssd = path("full-sssd.img");
  ASSERT_EQ(makeImage(fullSssd, *findFormat("8in-sssd"), "", false), "");
  std::filesystem::resize_file(fullSssd, findFormat("8in-sssd")->geometryBytes());
  const std::string labelledDd = path("dd.img");
  ASSERT_EQ(makeImage(labelledDd, *findFormat("5in-dd"), "work", false), "");
  const std::string labelledHd = path("hd.img");
  ASSERT_EQ(makeImage(labelledHd, *findFormat("hd-4m"), "work", false), "");
  // Freshly made without a label: every entry free in every reading, but only one format's
  // formatting stops at this size.
  const std::string freshHd = path("fresh-hd.img");
  ASSERT_EQ(makeImage(freshHd, *findFormat("hd-4m"), "", false), "");
  const std::string freshDd = path("fresh-dd.img");
  ASSERT_EQ(makeImage(freshDd, *findFormat("5in-dd"), "", true), "");
  struct Case {
    std::string image, format;
  };
  // The short hd-4m images also have a size that an 8in-sssd or a 5in-dd image could have, and
  // read with those geometries their directories show free entries only.
  for (const Case& c : {Case{fixture("8in-sssd.img"), "8in-sssd"}, Case{fixture("hd-4m.img"), "hd-4m"},
                        Case{fullHd, "hd-4m"}, Case{fullSssd, "8in-sssd"}, Case{labelledDd, "5in-dd"},
                        Case{labelledHd, "hd-4m"}, Case{freshHd, "hd-4m"}, Case{freshDd, "5in-dd"}}) {
    SCOPED_TRACE(c.image);
    ZebDriveOptions options = optionsFor(c.image, ",ro");
    ASSERT_EQ(checkZebImage(options), "");
    EXPECT_EQ(options.geometry.name, c.format);
    EXPECT_EQ(options.geometry.tracks, findFormat(c.format)->tracks);
  }
}

TEST_F(ImageCheckTest, NoneOrSeveralFormatsFittingIsRefusedWithTheCandidates) {
  const std::string zeros = path("zeros.img");
  writeFile(zeros, std::string(findFormat("8in-sssd")->geometryBytes(), '\0'));
  const std::string odd = path("odd.img");
  writeFile(odd, std::string(20000, '\xE5'));  // no whole number of any format's sectors past 9984
  // A fresh hd-4m image that has grown by one sector: its size is no formatter's, and every
  // reading of its directory is empty.
  const std::string grown = path("grown.img");
  ASSERT_EQ(makeImage(grown, *findFormat("hd-4m"), "", false), "");
  std::filesystem::resize_file(grown, std::filesystem::file_size(grown) + 512);
  // A block number past the end of the 8in-sssd medium in the first entry's block map.
  const std::string damaged = copyOf("8in-sssd.img");
  std::string bytes = readFile(damaged);
  const std::size_t entry = bytes.find("NOTES   TXT") - 1;
  ASSERT_NE(entry + 1, std::string::npos);
  bytes[entry + 16] = static_cast<char>(250);
  writeFile(damaged, bytes);
  struct Case {
    std::string image, says;
  };
  for (const Case& c : {Case{zeros, "its directory fits none of the formats of its size (8in-sssd)"},
                        Case{odd, "has the size of no known format"},
                        Case{grown, "fits several formats (8in-sssd, hd-4m, 5in-dd)"},
                        Case{damaged, "fits none of the formats of its size (8in-sssd)"}}) {
    SCOPED_TRACE(c.image);
    ZebDriveOptions options = optionsFor(c.image, ",ro");
    const std::string message = checkZebImage(options);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find("format=NAME"), std::string::npos) << message;
  }
  // A format given is taken as it is: the damaged disk can be mounted to save what it holds.
  ZebDriveOptions given = optionsFor(damaged, ",format=8in-sssd");
  EXPECT_EQ(checkZebImage(given), "");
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
