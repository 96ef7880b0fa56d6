/*
 * Tests the image check at two levels: checkImage called directly for its result and report text,
 * and the zebsh program run as a child process for its exit code and output. The fixture builds
 * one known good disk image, and the tests overwrite chosen directory entries to damage it in ways
 * whose wording in the report can be predicted. The last test leaves fixed images behind and feeds
 * pseudo-random ones, holding what recogniseFormat chooses against its own reading of the
 * directory.
 */
#include "platform/zeb/check_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/zeb/image_check.h"
#include "platform/zeb/image_test_support.h"

namespace zebsh::platform {
namespace {

using testing::fileEntry;
using testing::putEntries;
using testing::readFile;
using testing::writeFile;

class CheckReportTest : public testing::ImageDirectoryTest {
 protected:
  // An 8in-sssd disk labelled WORK with stamps: A.TXT (user 0, one block), B.DAT (user 3, two).
  std::string goodImage() {
    const std::string image = path("good.img");
    const ZebGeometry& g = *findFormat("8in-sssd");
    EXPECT_EQ(makeImage(image, g, "WORK", false), "");
    auto b = fileEntry(g, "B       DAT", 0, 16, {3, 4});
    // Byte 0 is the user number, and byte 13 the bytes used in the last record: 16 records with
    // 100 bytes in the last make 15 * 128 + 100 = 2020 bytes.
    b[0] = 3;
    b[13] = 100;
    // Places 1 and 2 leave place 3 alone: it is the fourth of its 128-byte record, where a stamp
    // entry belongs. Tests that add a file therefore put it in place 4.
    putEntries(image, g, {{1, fileEntry(g, "A       TXT", 0, 8, {2})}, {2, b}});
    return image;
  }

  // The exit code and the standard output and error of zebsh with these arguments.
  int zebsh(const std::string& arguments, std::string& out, std::string& err) {
    // The arguments reach the shell unquoted, so spaces split them and paths must hold no shell
    // characters. Input from /dev/null keeps a run from waiting for typing, and both XDG
    // directories lie under the test's own paths.
    const std::string command = "XDG_RUNTIME_DIR=" + path("run") + " XDG_DATA_HOME=" + path("data") + " " +
                                ZEBSH_BINARY + " " + arguments + " </dev/null >" + path("out") + " 2>" +
                                path("err");
    const int status = std::system(command.c_str());
    out = readFile(path("out"));
    err = readFile(path("err"));
    // -1 matches none of the exit codes the tests expect, so a command that did not end normally
    // fails the comparison.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(CheckReportTest, AConsistentImageIsDescribedWhole) {
  std::string report;
  ASSERT_EQ(checkImage(goodImage(), report), checkConsistent) << report;
  // The medium has blocks 0 to 242, of which the directory takes 0 and 1. The files use 2, 3 and
  // 4, which leaves 243 - 2 - 3 = 238 free.
  for (const char* line :
       {"Format:    8in-sssd, the only named format that fits\n",
        "Geometry:  sector=128 spt=26 tracks=77 reserved=2 block=1024 entries=64 skew=6\n",
        "Label:     WORK\n", "Stamps:    yes\n", "Users:     0, 3\n", "Files:     2\n",
        "  0:A.TXT  1024 bytes, 1 entry\n", "  3:B.DAT  2020 bytes, 1 entry\n",
        "Used:      3 blocks (3 KiB)\nFree:      238 blocks (238 KiB)\n", "Consistent: no faults found\n"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
}

TEST_F(CheckReportTest, ADamagedImageListsEveryFaultAndEveryFormatTried) {
  const std::string image = goodImage();
  const ZebGeometry& g = *findFormat("8in-sssd");
  // B.DAT's second block is also A.TXT's, and a third file names a block past the medium.
  putEntries(image, g,
             {{2,
               [&] {
                 // Sixteen records still need two blocks, so the shared block 2 is this entry's
                 // only fault.
                 auto b = fileEntry(g, "B       DAT", 0, 16, {3, 2});
                 b[0] = 3;
                 return b;
               }()},
              {4, fileEntry(g, "C       TXT", 0, 8, {250})}});
  std::string report;
  EXPECT_EQ(checkImage(image, report), checkInconsistent);
  EXPECT_NE(report.find("Format:    none found: no named format fits\n"), std::string::npos) << report;
  // With no format given, each named format is tried and gets a line of its own saying what spoke
  // against it.
  for (const ZebGeometry& f : knownFormats())
    EXPECT_NE(report.find("  " + f.name + ": "), std::string::npos) << f.name;
  EXPECT_NE(
      report.find("  8in-sssd: entry 2 (B.DAT, user 3): block 2 is also named by entry 1 (A.TXT, user 0)\n"),
      std::string::npos)
      << report;

  // Naming the format skips recognition, so both faults are listed under it, in the order of their
  // entries, and the result is still inconsistent.
  ASSERT_EQ(checkImage(image + ",format=8in-sssd", report), checkInconsistent);
  EXPECT_NE(report.find("Format:    8in-sssd, as given\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Inconsistencies: 2\n"
                        "  entry 2 (B.DAT, user 3): block 2 is also named by entry 1 (A.TXT, user 0)\n"
                        "  entry 4 (C.TXT, user 0): names block 250, past the medium's last block 242\n"),
            std::string::npos)
      << report;
}

TEST_F(CheckReportTest, TheProgramExitsByWhatItFound) {
  const std::string good = goodImage();
  const std::string bad = path("bad.img");
  writeFile(bad, readFile(good));
  // Block 1 is the second directory block, so a file naming it is a fault.
  putEntries(bad, *findFormat("8in-sssd"),
             {{4, fileEntry(*findFormat("8in-sssd"), "C       TXT", 0, 8, {1})}});
  const std::string before = readFile(bad);
  std::string out, err;
  EXPECT_EQ(zebsh("--check " + good, out, err), 0);
  EXPECT_NE(out.find("Consistent"), std::string::npos) << out;
  EXPECT_EQ(zebsh("--check " + bad, out, err), 1);
  EXPECT_NE(out.find("Format:    none found"), std::string::npos) << out;
  EXPECT_EQ(readFile(bad), before);  // only read
  struct Case {
    std::string arguments, says;
  };
  // Exit code 2 means that no check took place, unlike 1 for a check that found faults. The reason
  // goes to standard error, where the earlier runs are judged by standard output.
  for (const Case& c : {Case{"--check " + path("missing.img"), "does not exist"},
                        Case{"--check " + good + ",tracks=0", "bad geometry"},
                        Case{"--check " + good + ",fault=2:0:10", "fault="}, Case{"--check", "--check"}}) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(zebsh(c.arguments, out, err), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // Mounted with its format named, the damaged disk is served, with one warning line.
  EXPECT_EQ(zebsh("--zeb A=" + bad + ",format=8in-sssd,ro /C ver", out, err), 0) << err;
  // Comparing the whole of standard error, not searching it, also proves that nothing else was
  // printed there.
  EXPECT_EQ(err,
            "zebsh: warning: ZEB image " + bad +
                ": its directory is not consistent with 8in-sssd: entry 4 (C.TXT, user 0): names block 1, "
                "which holds the directory\n");
}

// Images of every size and content: recognition and the report end, and a format taken is
// one whose reading has nothing against it.
TEST_F(CheckReportTest, RandomImagesNeverFoolTheCheck) {
  // The fixed seed gives the same images on every run, so the round number in a failure's trace is
  // enough to find its image again.
  std::mt19937 random(18);
  const std::string image = path("random.img");
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::vector<ZebGeometry>& formats = knownFormats();
    const ZebGeometry& like = formats[random() % formats.size()];
    uint64_t size = 0;
    // Three kinds of size: any length below 70000 bytes, cut anywhere; the exact size of a known
    // format; and an image ending 0 to 63 steps of 128 bytes after its directory.
    switch (random() % 3) {
      case 0:
        size = random() % 70000;
        break;
      case 1:
        size = like.geometryBytes();
        break;
      default:
        size = like.bytesThroughDirectory() + 128 * (random() % 64);
        break;
    }
    // At most 64 KiB are made up in memory. A larger image gets its full size from resize_file
    // below, which fills the rest with zeros.
    std::string bytes(static_cast<std::size_t>(std::min<uint64_t>(size, 65536)), '\xE5');
    // Entries that look like files often enough to reach the deeper checks.
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
      // One entry in four stays free, one is 32 random bytes, and two look like files.
      const uint32_t kind = random() % 4;
      if (kind == 0) continue;
      for (std::size_t i = 0; i < 32; ++i) bytes[at + i] = static_cast<char>(random());
      if (kind == 1) continue;
      // Only the fields set from here on are plausible. Byte 13 keeps its random value, so many of
      // these entries still carry a byte count over 128, which is a fault.
      bytes[at] = static_cast<char>(random() % 4);
      for (std::size_t i = 1; i < 12; ++i) bytes[at + i] = static_cast<char>('A' + random() % 26);
      bytes[at + 12] = static_cast<char>(random() % 3);
      bytes[at + 14] = 0;
      bytes[at + 15] = static_cast<char>(random() % 129);
      // Read as words, low byte first, these are block numbers 0 to 39; read as single bytes,
      // every second number is zero. Small numbers make clashes between files and with the
      // directory likely.
      for (std::size_t i = 16; i < 32; ++i) bytes[at + i] = static_cast<char>(i % 2 == 0 ? random() % 40 : 0);
    }
    writeFile(image, bytes);
    std::filesystem::resize_file(image, size);
    std::string report;
    const int code = checkImage(image, report);
    // Whatever the content, the check must reach a verdict; the result for an image that could not
    // be checked is not accepted here.
    EXPECT_TRUE(code == checkConsistent || code == checkInconsistent) << report;
    std::string error;
    const ImageFile file = ImageFile::open(image, ImageFile::Access::readOnly, error);
    ZebDriveOptions options;
    options.imagePath = image;
    const Recognition found = recogniseFormat(file, size, options);
    // A negative index means that no format was chosen. The error text must be set in exactly that
    // case.
    if (found.chosen >= 0) {
      const FormatTrial& taken = found.trials[found.chosen];
      EXPECT_TRUE(taken.reading.fitsGeometry()) << taken.geometry.name;
      EXPECT_EQ(found.error, "");
    } else {
      EXPECT_NE(found.error, "");
    }
  }
}

}  // namespace
}  // namespace zebsh::platform
