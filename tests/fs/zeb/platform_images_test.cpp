// The layer on the real platform's disk images: files written by the layer survive a fresh
// mount, and copies between two images of different formats keep every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "fs/platform_layer.h"
#include "shell/recovery.h"
#include "support/fake_host.h"
#include "support/shell_harness.h"

namespace zebsh {
namespace {

using testing::patternBytes;

void copyFile(const std::string& from, const std::string& to) {
  const FileHandle in = fileOpen(from.c_str(), 0);
  const FileHandle out = fileCreate(to.c_str(), 0);
  ASSERT_EQ(in, zebFileHandle) << from;
  ASSERT_EQ(out, zebWriterHandle) << to;
  std::vector<uint8_t> buffer(3000);
  for (int32_t n; (n = fileRead(in, buffer.data(), 3000)) > 0;) {
    ASSERT_EQ(fileWrite(out, buffer.data(), static_cast<uint16_t>(n)), n);
  }
  ASSERT_EQ(fileClose(in), 0);
  ASSERT_EQ(fileClose(out), 0);
}

TEST(PlatformImages, CopiesBetweenFormatsSurviveAFreshMount) {
  const std::size_t sizes[] = {0, 1, 128, 129, 2048, 16383, 16384, 16385, 40000, 70001};
  testing::ShellHarness harness;
  harness.addZebDrive('A', "8in-sssd", "ONE");
  harness.addZebDrive('B', "hd-4m", "TWO");
  harness.addZebDrive('D', "5in-dd");
  {
    testing::PlatformLayer layer(harness);
    for (std::size_t size : sizes) {
      const std::string name = "F" + std::to_string(size);
      testing::writeWholeFile("A:" + name, patternBytes(size, static_cast<uint32_t>(size)));
      copyFile("A:" + name, "B:" + name);
      copyFile("B:" + name, "D:" + name);
      copyFile("B:" + name, "B:" + name + ".BAK");
    }
    EXPECT_EQ(layer.consoleOutput(), "");
  }
  testing::PlatformLayer again(harness);
  for (std::size_t size : sizes) {
    const std::string name = "F" + std::to_string(size);
    const std::vector<uint8_t> expected = patternBytes(size, static_cast<uint32_t>(size));
    for (const std::string& path : {"A:" + name, "B:" + name, "D:" + name, "B:" + name + ".BAK"}) {
      EXPECT_EQ(testing::readWholeFile(path), expected) << path;
    }
  }
  SearchRecord record;
  ASSERT_EQ(findFirst("B:*.*", attrVolume, record), 0);
  EXPECT_STREQ(record.name(), "TWO");
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  EXPECT_EQ(diskFreeSpace(1, available, bytesPerSector, total), 8);
  EXPECT_EQ(total, 243);
}

// The whole shell on the platform: a failing directory sector asks on the real console, and
// Retry gets the file.
TEST(PlatformImages, ADeviceErrorIsSettledOnTheConsole) {
  testing::ShellHarness harness;
  harness.addZebImage('A', testing::fixturePath("zeb/8in-sssd.img"), "8in-sssd");
  platform::SectorFault fault;
  fault.track = 2;  // the first directory sector, after the two reserved tracks
  fault.sector = 0;
  fault.status = 0x10;
  fault.attempts = 1;
  harness.config().zebDrives.back().options.faults.push_back(fault);
  const testing::RunResult result = harness.run("/C type a:notes.txt", "r");
  EXPECT_NE(result.output.find("\r\nData error reading drive A\r\nAbort, Retry, Ignore ? r\r\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Line one of the notes."), std::string::npos) << result.output;
}

// A read-only mount reading a file while another process deletes it and writes the disk anew:
// the reader is never handed the new bytes (nor zeros for extents that vanished) as the file's.
TEST(PlatformImages, AFileBeingReadWhileAnotherProcessChangesTheImageIsNotRead) {
  const struct {
    const char* what;
    bool classifyAgain;  // another operation on the drive sees the change before the next read
  } cases[] = {{"the next read", false}, {"an operation between", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ShellHarness harness;
    const std::filesystem::path image = harness.addZebDrive('A', "8in-sssd");
    const std::vector<uint8_t> bytes = patternBytes(20000, 4);
    {
      testing::PlatformLayer layer(harness);
      testing::writeWholeFile("A:F.BIN", bytes);
    }
    harness.config().zebDrives.back().options.readOnly = true;
    testing::PlatformLayer layer(harness);
    const FileHandle h = fileOpen("A:F.BIN", 0);
    ASSERT_EQ(h, zebFileHandle);
    std::vector<uint8_t> buffer(4096);
    ASSERT_EQ(fileRead(h, buffer.data(), 4096), 4096);
    EXPECT_EQ(buffer, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4096));

    // Everything after the reserved tracks becomes E5h: the file is deleted, the disk blank.
    {
      std::fstream other(image, std::ios::binary | std::ios::in | std::ios::out);
      other.seekp(0, std::ios::end);
      const auto size = static_cast<std::size_t>(other.tellp());
      other.seekp(2 * 26 * 128);
      other << std::string(size - 2 * 26 * 128, '\xE5');
    }
    if (c.classifyAgain) {
      EXPECT_EQ(fileAttributes("A:OTHER", 0, false), -2);
    }
    layer.type("a");
    try {
      fileRead(h, buffer.data(), 4096);
      ADD_FAILURE() << "the read went on";
    } catch (const RecoveryExit& exit) {
      EXPECT_EQ(exit.code, Abort);
    }
    EXPECT_NE(layer.consoleOutput().find("Not ready error reading drive A\r\nAbort"), std::string::npos)
        << layer.consoleOutput();
  }
}

}  // namespace
}  // namespace zebsh
