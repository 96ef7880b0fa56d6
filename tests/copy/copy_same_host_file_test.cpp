// COPY of a host file onto itself under another name: another drive on the same host directory,
// or a symbolic link inside the drive. The built zebsh must refuse it and leave the file whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "copy/copy_fixture.h"
#include "support/temp_directory.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t fileSize = 200000;  // several transfer buffers: a truncated copy shows

class CopySameHostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTemporaryDirectory("zebsh-same");
    fs::create_directories(root / "dir" / "sub");
    fs::create_directories(root / "queues");
    std::ofstream(root / "dir" / "a.bin", std::ios::binary) << patternBytes(fileSize, 3);
    fs::create_symlink("a.bin", root / "dir" / "link.bin");
    fs::create_directory_symlink("..", root / "dir" / "sub" / "up");
  }
  void TearDown() override { removeTree(root); }

  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Runs one command with C: and D: both on the same host directory; returns its output.
  std::string run(const std::string& command) {
    const fs::path out = root / "out.txt";
    const std::string dir = (root / "dir").string();
    // Files stay below 10 MB: a copy that reads its own writes fails instead of filling the disk.
    const std::string line = "ulimit -f 20000; '" + std::string(ZEBSH_BINARY) + "' --host-dir '" +
                             (root / "queues").string() + "' --drive 'C=" + dir + "' --drive 'D=" + dir +
                             "' --current C /C '" + command + "'" + " </dev/null >'" + out.string() +
                             "' 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return read(out);
  }

  fs::path root;
};

TEST_F(CopySameHostFileTest, AFileIsNotCopiedOntoItselfUnderAnotherName) {
  for (const char* command :
       {"copy c:a.bin d:a.bin", "copy d:\\a.bin c:A.BIN", "copy link.bin a.bin", "copy /b a.bin d:link.bin",
        "copy d:link.bin c:link.bin", "copy sub\\up\\a.bin a.bin"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run(command), "Fil kan ikke kopieres til sig selv\r\n" + countLine(0));
    EXPECT_EQ(read(root / "dir" / "a.bin"), patternBytes(fileSize, 3));
    EXPECT_TRUE(fs::is_symlink(root / "dir" / "link.bin"));
  }
  // Through a hard link no name shows it is the same file: the host refuses to cut short a file
  // that is open, and the file stays whole.
  fs::create_hard_link(root / "dir" / "a.bin", root / "dir" / "hard.bin");
  EXPECT_EQ(run("copy a.bin hard.bin"), "Fil optaget af andet program\r\n" + countLine(0));
  EXPECT_EQ(read(root / "dir" / "a.bin"), patternBytes(fileSize, 3));
  // Joined to itself through the hard link, the file is added once, as it was when the join
  // began.
  EXPECT_EQ(run("copy /b a.bin+hard.bin"), "A.BIN\r\r\nHARD.BIN\r\r\n" + countLine(1));
  EXPECT_EQ(read(root / "dir" / "a.bin"), patternBytes(fileSize, 3) + patternBytes(fileSize, 3));
  fs::remove(root / "dir" / "hard.bin");
  // A file of its own on the other drive is still copied.
  EXPECT_EQ(run("copy c:a.bin d:b.bin"), countLine(1));
  EXPECT_EQ(read(root / "dir" / "b.bin"), patternBytes(fileSize, 3) + patternBytes(fileSize, 3));
}

}  // namespace
}  // namespace zebsh::testing
