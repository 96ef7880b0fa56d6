// A host directory that fills up in the middle of a copy. The built zebsh runs with a limit on
// the size of the files it writes, under which the host refuses to let a file grow, as a full
// disk does: the cut-short destination must go and everything else stay as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "copy/copy_fixture.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

class CopyFullHostDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("zebsh-full-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "c");
    fs::create_directories(root / "queues");
    write("big.dat", patternBytes(300000, 1));
    write("small.txt", "small");
    write("keep.dat", patternBytes(5000, 2));
  }
  void TearDown() override { fs::remove_all(root); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root / "c" / name, std::ios::binary) << bytes;
  }
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Runs one command with files limited to 100 blocks of 512 bytes; returns its console output.
  std::string runLimited(const std::string& command) {
    const fs::path out = root / "out.txt";
    const std::string line = "bash -c \"trap '' XFSZ; ulimit -f 100; exec '" + std::string(ZEBSH_BINARY) +
                             "' --host-dir '" + (root / "queues").string() +
                             "' --drive 'C=" + (root / "c").string() + "' --current C /C " + command +
                             "\" </dev/null >'" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return read(out);
  }
  void expectSourcesIntact() {
    EXPECT_EQ(read(root / "c" / "big.dat"), patternBytes(300000, 1));
    EXPECT_EQ(read(root / "c" / "small.txt"), "small");
    EXPECT_EQ(read(root / "c" / "keep.dat"), patternBytes(5000, 2));
  }

  fs::path root;
};

TEST_F(CopyFullHostDiskTest, CopyThatDoesNotFitLeavesNoFile) {
  EXPECT_EQ(runLimited("copy big.dat copy.dat"), "\r\nDisk fuld\r\n" + countLine(0));
  EXPECT_FALSE(fs::exists(root / "c" / "copy.dat"));
  expectSourcesIntact();
  // A file that fits is still copied whole.
  EXPECT_EQ(runLimited("copy keep.dat kept.dat"), countLine(1));
  EXPECT_EQ(read(root / "c" / "kept.dat"), patternBytes(5000, 2));
}

TEST_F(CopyFullHostDiskTest, JoinThatDoesNotFitLeavesNoFile) {
  EXPECT_EQ(runLimited("copy /b small.txt+big.dat joined.dat"),
            "SMALL.TXT\r\r\nBIG.DAT\r\r\n\r\nDisk fuld\r\n" + countLine(0));
  EXPECT_FALSE(fs::exists(root / "c" / "joined.dat"));
  expectSourcesIntact();
}

TEST_F(CopyFullHostDiskTest, AppendThatDoesNotFitKeepsTheFirstFile) {
  // The first source is the destination: it is never deleted, and ends as it was.
  std::string output = runLimited("copy /b keep.dat+big.dat");
  EXPECT_NE(output.find("\r\nDisk fuld\r\n" + countLine(0)), std::string::npos) << output;
  EXPECT_EQ(read(root / "c" / "keep.dat"), patternBytes(5000, 2));
  // In text mode the added data began over the old end mark, which comes back.
  write("text.txt", std::string("old text\x1A", 9));
  write("long.txt", std::string(300000, 'x'));
  output = runLimited("copy text.txt+long.txt");
  EXPECT_NE(output.find("\r\nDisk fuld\r\n" + countLine(0)), std::string::npos) << output;
  EXPECT_EQ(read(root / "c" / "text.txt"), std::string("old text\x1A", 9));
}

}  // namespace
}  // namespace zebsh::testing
