// Media whose directory is garbage: every walk ends, nothing reads or writes outside the medium,
// and what the layer reports stays within what the medium can hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeGeometry;
using testing::FakeHost;

TEST(DamagedMedia, GarbageDirectoriesGiveBoundedAnswers) {
  const FakeGeometry formats[] = {testing::sssd8Format(), testing::hd4mFormat(), testing::dd5Format()};
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    const FakeGeometry& geometry = formats[seed % 3];
    FakeHost host;
    host.addZebDrive(0, geometry);
    const std::vector<uint8_t> garbage =
        testing::patternBytes(geometry.directoryBlocks() * geometry.blockSize, seed);
    for (uint16_t b = 0; b < geometry.directoryBlocks(); ++b) {
      std::vector<uint8_t> block(garbage.begin() + b * geometry.blockSize,
                                 garbage.begin() + (b + 1) * geometry.blockSize);
      // Users 0 and 1 and small extent numbers, so that most entries count as files.
      for (std::size_t e = 0; e < block.size(); e += 32) {
        block[e] &= 0x01;
        block[e + 12] &= 0x03;
      }
      host.putBlock(0, b, block);
    }
    host.keys.assign(400, 'i');
    SCOPED_TRACE(seed);
    const uint32_t mediumBytes = (geometry.highestBlock() + 1u) * geometry.blockSize;
    try {
      for (uint8_t user = 0; user < 2; ++user) {
        shell.currentUser = user;
        SearchRecord record;
        int found = 0;
        for (ErrorCode r = findFirst("A:*.*", attrSystem, record); r == 0; r = findNext(record)) {
          ASSERT_LT(++found, geometry.directoryEntries + 1);
          // A garbage map may name any block, each up to the 16 KiB of a logical extent per entry.
          EXPECT_LE(record.size(), static_cast<uint32_t>(geometry.directoryEntries) * 16384u);
        }
        const std::vector<std::string> names = testing::searchNames("A:*.*", attrSystem);
        for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
          const FileHandle h = fileOpen(("A:" + names[i]).c_str(), 0);
          if (h < 0) continue;  // a name with characters no search name reaches
          const int32_t size = fileSeek(h, 0, 2);
          fileSeek(h, 0, 0);
          std::vector<uint8_t> buffer(8192);
          int32_t total = 0;
          for (int32_t n; (n = fileRead(h, buffer.data(), 8192)) > 0 && total <= size;) total += n;
          EXPECT_EQ(total, size);
          fileClose(h);
        }
      }
      uint16_t available = 0, bytesPerSector = 0, clusters = 0;
      diskFreeSpace(1, available, bytesPerSector, clusters);
      EXPECT_LE(available, clusters);
      EXPECT_LE(available * uint32_t{geometry.blockSize}, mediumBytes);
    } catch (const RecoveryExit&) {
      ADD_FAILURE() << "the dialogue ran out of answers";
    }
    for (const auto& call : host.diskCalls) EXPECT_LT(call.track, geometry.tracks);
    EXPECT_EQ(host.queueDepth, 0);
  }
}

}  // namespace
}  // namespace zebsh
