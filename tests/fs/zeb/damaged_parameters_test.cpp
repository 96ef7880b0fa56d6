// Drive parameters that contradict each other: the drive is an unreadable medium, and no
// transfer, walk or block map reaches outside the layer's buffers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fs/file_access.h"
#include "host/native_services.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeGeometry;
using testing::FakeHost;

constexpr char unreadable[] = "Bad media type reading drive A\r\nAbort, Retry ? ";

// Runs the operation and expects it to end with Abort after the dialogue of an unreadable
// medium, without one disk transfer.
void expectUnreadable(FakeHost& host, const std::function<void()>& operation, const std::string& what) {
  host.keys = "a";
  host.diskCalls.clear();
  try {
    operation();
    ADD_FAILURE() << what << ": the operation went on";
  } catch (const RecoveryExit& exit) {
    EXPECT_EQ(exit.code, Abort) << what;
  }
  EXPECT_NE(host.console().find(unreadable), std::string::npos) << what;
  for (const auto& call : host.diskCalls) EXPECT_EQ(call.function, host::diskSelect) << what;
  EXPECT_EQ(host.queueDepth, 0) << what;
}

TEST(DamagedParameters, ContradictionsMakeTheMediumUnreadable) {
  // A value of more than a byte replaces the whole word.
  const struct {
    const char* what;
    uint16_t offset;
    uint16_t value;
  } cases[] = {
      {"32 KiB blocks", host::dpBlockShift, 8},
      {"512-byte blocks", host::dpBlockShift, 2},
      {"sectors larger than blocks", host::dpSectorShift, 4},
      {"no sectors per track", host::dpSectorsPerTrack, 0},
      {"an entry holding more than its map", host::dpExtentMask, 3},
      {"more blocks than the vector holds", host::dpHighestBlock, 0x4000},
      {"a directory of less than a block", host::dpHighestEntry, 0},
      {"a directory of a block and a half", host::dpHighestEntry, 0x2F},
      {"allocation bits that miss the directory", host::dpDirAlloc0, 0x40},
      {"blocks beyond the last track", host::dpReservedTracks, 0xFFF0},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format());
    host.patchParameters(0, c.offset, static_cast<uint8_t>(c.value & 0xFF));
    if (c.value > 0xFF)
      host.patchParameters(0, static_cast<uint16_t>(c.offset + 1), static_cast<uint8_t>(c.value >> 8));
    expectUnreadable(
        host, [] { classifyDrive(0); }, c.what);
  }
}

TEST(DamagedParameters, RetrySelectsTheDriveAgain) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  host.patchParameters(0, host::dpBlockShift, 9);
  // The host repairs its record on the next select: the dialogue's Retry then finds the drive.
  host.keys = "r";
  int selects = 0;
  host.onSelect = [&] {
    if (++selects == 2) host.patchParameters(0, host::dpBlockShift, 3);
  };
  EXPECT_EQ(classifyDrive(0), zebMedium);
  EXPECT_NE(host.console().find(unreadable), std::string::npos);
  EXPECT_FALSE(host.keysRanOut);
}

// The drive record and first blocks laid out as the ZEB fuzzer lays its input: the first byte
// picks the format (and with bit 7 set, the next 16 bytes replace the drive parameters), the
// rest is repeated over the directory and the two blocks after it.
void layOutAsTheFuzzerDoes(FakeHost& host, const std::vector<uint8_t>& data) {
  const FakeGeometry formats[] = {testing::sssd8Format(), testing::hd4mFormat(), testing::dd5Format(),
                                  FakeGeometry{512, 4, 301, 0, 2048, 64, 0}};
  const FakeGeometry& geometry = formats[data[0] % 4];
  host.addZebDrive(0, geometry);
  std::size_t at = 1;
  if ((data[0] & 0x80) != 0) {
    for (uint16_t offset = 0; offset < host::driveParametersSize; ++offset) {
      host.patchParameters(0, offset, data[at++]);
    }
  }
  const std::size_t rest = data.size() - at;
  for (uint16_t b = 0; b < geometry.directoryBlocks() + 2; ++b) {
    std::vector<uint8_t> block(geometry.blockSize);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = data[at + (b * block.size() + i) % rest];
    host.putBlock(0, b, block);
  }
}

std::vector<uint8_t> fromBase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = digits.find(c);
    if (value == std::string::npos) break;  // the padding
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

// Found by the ZEB fuzzer: 16 KiB blocks of 128-byte sectors (128 of them per block) on a medium
// of 512-byte sectors, a directory of 1800 entries and allocation bits for other blocks. Taken
// as given, the first directory read moved 64 KiB into a block buffer of 16 KiB.
TEST(DamagedParameters, FuzzerInputWithInconsistentGeometryReadsNothing) {
  const std::vector<uint8_t> input = fromBase64(
      "1/"
      "86BwcHBwcHBwcHBwcAAAEABwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcBBwcHBwcHBwcHBwcHBwcHBwd1Bwc"
      "HBwcHBwcHBwcHAQcXBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHB3UHBwcHBwcHBwcHBwcBBxcHBwcHB3UHBwcAAAAABwcAAOk"
      "=");
  ASSERT_EQ(input.size(), 152u);
  FakeHost host;
  layOutAsTheFuzzerDoes(host, input);
  expectUnreadable(
      host,
      [] {
        SearchRecord record;
        findFirst("A:*.*", 0, record);
      },
      "search");
  expectUnreadable(
      host, [] { fileCreate("A:NEW.DAT", 0); }, "create");
}

// Parameters that agree with each other but count in sectors of 128 bytes on a medium of 512:
// nothing in them shows the damage, so the layer asks for 128 sectors per 16 KiB block. The drive
// finds no sectors of that size; every transfer fails, and nothing lands anywhere.
TEST(DamagedParameters, SectorsOfTheWrongSizeAreNeverMoved) {
  const std::vector<uint8_t> input = {0x83, 0x04, 0x00, 0x07, 0x7F, 0x0F, 0x14, 0x00, 0xFF,
                                      0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE5};
  FakeHost host;
  layOutAsTheFuzzerDoes(host, input);
  const std::vector<uint8_t> image = host.rawImage(0);
  host.keys.assign(50, 'i');
  SearchRecord record;
  findFirst("A:*.*", 0, record);  // what Ignore leaves in the buffer may look like entries
  const FileHandle h = fileCreate("A:NEW.DAT", 0);
  if (h >= 0) fileClose(h);
  EXPECT_NE(host.console().find("Sector not found reading drive A"), std::string::npos);
  EXPECT_EQ(host.rawImage(0), image);
  EXPECT_FALSE(host.keysRanOut);
}

}  // namespace
}  // namespace zebsh
