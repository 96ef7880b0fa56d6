// Block transfers: the disk lock, the directory cache, media change, device errors and the
// allocation vector's limits.
#include "fs/zeb/blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "fs/zeb/allocation.h"
#include "shell/recovery.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::makeEntry;
using testing::patternBytes;

// Drives the ZEB block layer through file calls on a fake host and judges it by the disk calls
// logged, the console text and the disk image left behind. Tests plant directory entries and
// blocks straight on the medium, add faults or a medium change, and feed answers to the error
// dialogue as keys. Where transfers matter, the log is cleared or a count taken just before the
// step under test, since opening and searching read the disk too. The last tests use the
// allocation vector directly.
int transfers(const FakeHost& host, uint16_t function) {
  int n = 0;
  for (const auto& call : host.diskCalls) n += call.function == function;
  return n;
}

// The low byte decides first: 0 is success whatever the high byte holds, as 0x1200 shows. With 1
// the high byte picks the code, and an unknown one such as 77h falls back to -31. With 2 the
// answer is -19, and the other values tried give -31.
TEST(MapHostStatus, TurnsHostAnswersIntoErrorCodes) {
  const struct {
    uint16_t result;
    ErrorCode code;
  } cases[] = {{0x0000, 0},   {0x1200, 0},   {0x0002, -19}, {0x8001, -21}, {0x4001, -25},
               {0x2001, -31}, {0x1001, -23}, {0x0801, -31}, {0x0401, -27}, {0x0301, -19},
               {0x0201, -31}, {0x0101, -22}, {0x7701, -31}, {0x0003, -31}, {0x00FF, -31}};
  for (const auto& c : cases) EXPECT_EQ(mapHostStatus(c.result), c.code) << std::hex << c.result;
}

// The helpers move 4096 bytes at a time, exactly one block here, so no call can join several
// blocks and each count is 8. The 20000 bytes end inside the fifth block, which is still moved
// whole.
TEST(ZebTransfers, EveryHostDiskCallHoldsTheDiskQueueAndMovesWholeBlocks) {
  FakeHost host;
  host.addZebDrive(0, testing::hd4mFormat());
  testing::writeWholeFile("A:DATA", patternBytes(20000, 1));
  testing::readWholeFile("A:DATA");
  ASSERT_FALSE(host.diskCalls.empty());
  for (const auto& call : host.diskCalls) {
    EXPECT_TRUE(call.queueHeld);
    if (call.function != host::diskSelect) {
      EXPECT_EQ(call.count, 8);  // 4 KiB of 512-byte sectors
    }
  }
  EXPECT_EQ(host.queueDepth, 0);
}

TEST(ZebTransfers, SectorsFollowTheReservedTracksAndTheBlockSize) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  host.putEntry(0, 0, makeEntry(0, "F          ", 0, 0, 8, {30}, false));
  const std::vector<uint8_t> data = patternBytes(1024, 3);
  host.putBlock(0, 30, data);
  host.diskCalls.clear();
  EXPECT_EQ(testing::readWholeFile("A:F"), data);
  const auto& last = host.diskCalls.back();
  EXPECT_EQ(last.function, host::diskRead);
  // Block 30 starts 240 sectors into the data area: 240 / 26 is track 9, remainder 6, and the two
  // reserved tracks make it track 11, sector 6.
  EXPECT_EQ(last.track, 30 * 8 / 26 + 2);
  EXPECT_EQ(last.sector, 30 * 8 % 26);
  EXPECT_EQ(last.count, 8);
}

TEST(ZebCache, DirectoryBlocksComeFromMemoryUntilTheMediumChanges) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  host.putEntry(0, 0, makeEntry(0, "OLD        ", 0, 0, 0, {}, false));
  SearchRecord record;
  ASSERT_EQ(findFirst("A:*.*", 0, record), 0);
  const int reads = transfers(host, host::diskRead);
  // Changed behind the layer's back: the cache still answers.
  host.putEntry(0, 0, makeEntry(0, "NEW        ", 0, 0, 0, {}, false));
  ASSERT_EQ(findFirst("A:*.*", 0, record), 0);
  EXPECT_STREQ(record.name(), "OLD");
  EXPECT_EQ(transfers(host, host::diskRead), reads);
  // Without dropping its copies at this signal, the layer would go on answering for the old
  // medium.
  host.setMediaChanged(0);
  ASSERT_EQ(findFirst("A:*.*", 0, record), 0);
  EXPECT_STREQ(record.name(), "NEW");
  EXPECT_EQ(transfers(host, host::diskRead), reads + 2);  // both directory blocks again
}

TEST(ZebCache, HoldsOnly16KiBOfTheDrive) {
  // hd-4m: 4 KiB blocks, so blocks 0 to 3 of its 8 directory blocks are cached.
  FakeHost host;
  host.addZebDrive(0, testing::hd4mFormat());
  SearchRecord record;
  // Nothing is on the drive, so the search has to go through the whole directory and fills the
  // cache as far as it reaches.
  findFirst("A:*.*", 0, record);
  host.diskCalls.clear();
  findFirst("A:*.*", 0, record);
  std::vector<uint32_t> blocks;
  for (const auto& call : host.diskCalls) {
    if (call.function == host::diskRead) blocks.push_back((call.track * 32u + call.sector) / 8);
  }
  EXPECT_EQ(blocks, (std::vector<uint32_t>{4, 5, 6, 7}));
}

// The limit is a size, not a number of blocks: 16 KiB / 2 KiB gives blocks 0 to 7. Block 7 is
// therefore read once in two rounds and block 8 twice, although both hold file data.
TEST(ZebCache, TwoKiBBlocksCacheBlocksZeroToSeven) {
  FakeHost host;
  host.addZebDrive(0, testing::dd5Format(), {}, false);
  host.putEntry(0, 0, makeEntry(0, "SEVEN      ", 0, 0, 16, {7}, false));
  host.putEntry(0, 1, makeEntry(0, "EIGHT      ", 0, 0, 16, {8}, false));
  for (int round = 0; round < 2; ++round) {
    testing::readWholeFile("A:SEVEN");
    testing::readWholeFile("A:EIGHT");
    // The two files share the reader's buffer, so each open reads its block anew unless cached.
  }
  int block7 = 0;
  int block8 = 0;
  for (const auto& call : host.diskCalls) {
    if (call.function != host::diskRead) continue;
    // Undoes the placement: two reserved tracks, nine sectors each. A block has four sectors, so
    // block 7 starts at 28 and block 8 at 32.
    const uint32_t first = (call.track - 2) * 9 + call.sector;
    block7 += first == 7 * 4;
    block8 += first == 8 * 4;
  }
  EXPECT_EQ(block7, 1);
  EXPECT_EQ(block8, 2);
}

// A drive with one file F, whose 8 records of 128 bytes fill block 30. The host is new for each
// test, so faults, keys and the log do not carry over.
class ZebFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    host.putEntry(0, 0, makeEntry(0, "F          ", 0, 0, 8, {30}, false));
    data = patternBytes(1024, 3);
    host.putBlock(0, 30, data);
  }
  // Block 30 starts at logical sector 240: track 11, sector 6.
  void failRead(uint16_t status, int attempts) { host.addFault(0, {11, 6, false, status, attempts}); }
  FakeHost host;
  std::vector<uint8_t> data;
};

TEST_F(ZebFaults, RetryRepeatsTheTransfer) {
  failRead(0x1001, 2);
  host.keys = "rR";
  EXPECT_EQ(testing::readWholeFile("A:F"), data);
  EXPECT_EQ(host.console(),
            "\r\nData error reading drive A\r\nAbort, Retry, Ignore ? r\r\n"
            "\r\nData error reading drive A\r\nAbort, Retry, Ignore ? R\r\n");
  EXPECT_FALSE(host.keysRanOut);
}

TEST_F(ZebFaults, IgnoreGoesOnAndKeepsTheMarkerOnTheBlock) {
  failRead(0x0401, -1);
  // A single answer is supplied while the fault lasts for good, so a second transfer of the block
  // would ask again and run out of keys.
  host.keys = "i";
  const FileHandle h = fileOpen("A:F", 0);
  ASSERT_EQ(h, zebFileHandle);
  uint8_t buffer[100];
  EXPECT_EQ(fileRead(h, buffer, 100), 100);
  EXPECT_NE(host.console().find("Sector not found reading drive A"), std::string::npos);
  const int reads = transfers(host, host::diskRead);
  EXPECT_EQ(fileSeek(h, 0, 0), 0);
  EXPECT_EQ(fileRead(h, buffer, 100), 100);  // same block again: no new transfer, no question
  EXPECT_EQ(transfers(host, host::diskRead), reads);
  EXPECT_FALSE(host.keysRanOut);
  fileClose(h);
}

// Abort throws from inside the transfer, with the queue held and the file still open. The queue is
// given back during unwinding, but the open file stays behind until it is abandoned.
TEST_F(ZebFaults, AbortLeavesThroughTheRecoveryPoint) {
  failRead(0x8001, -1);
  host.keys = "a";
  const FileHandle h = fileOpen("A:F", 0);
  uint8_t buffer[10];
  try {
    fileRead(h, buffer, 10);
    ADD_FAILURE() << "Abort returned";
  } catch (const RecoveryExit& exit) {
    EXPECT_EQ(exit.code, Abort);
  }
  EXPECT_EQ(host.queueDepth, 0);
  // The head of the next turn forgets the abandoned file, so the next open works.
  abandonZebFiles();
  host.addFault(0, {11, 6, false, 0x8001, 0});
  EXPECT_EQ(fileOpen("A:F", 0), zebFileHandle);
}

TEST_F(ZebFaults, WriteProtectedMediumIsReportedWhileOutputIsRedirected) {
  host.setWriteProtected(0, true);
  // Standard output now points elsewhere. The dialogue must still reach the console, write nothing
  // to the redirected output, and put the 7 back afterwards.
  host.handleTable[1] = 7;
  host.keys = "ri";
  const FileHandle h = fileCreate("A:NEW", 0);
  EXPECT_EQ(h, zebWriterHandle);  // Ignore: the entry never reached the disk
  EXPECT_EQ(host.console(),
            "\r\nWrite protect error writing drive A\r\nAbort, Retry, Ignore ? r\r\n"
            "\r\nWrite protect error writing drive A\r\nAbort, Retry, Ignore ? i\r\n");
  EXPECT_TRUE(host.redirected().empty());
  EXPECT_EQ(host.handleTable[1], 7);
  EXPECT_EQ(host.entry(0, 1), std::vector<uint8_t>(32, 0xE5));
}

// A file of user 0 named F on the blocks given, size bytes long, with entries of 16 blocks each
// (8in-sssd: one logical extent an entry), whole records; returns its bytes.
std::vector<uint8_t> putFile(FakeHost& host, const std::vector<uint16_t>& blocks, uint32_t size) {
  const std::vector<uint8_t> data = patternBytes(size, 7);
  for (std::size_t first = 0; first < blocks.size(); first += 16) {
    const std::vector<uint16_t> map(
        blocks.begin() + static_cast<std::ptrdiff_t>(first),
        blocks.begin() + static_cast<std::ptrdiff_t>(std::min(first + 16, blocks.size())));
    const uint32_t left = size - static_cast<uint32_t>(first) * 1024;
    // Rounds the bytes left up to records of 128 and stops at the 16 KiB an entry can map: 2560
    // bytes give 20 records, 17 KiB give 128 and then 8.
    const auto records = static_cast<uint8_t>(std::min<uint32_t>(128, (left + 127) / 128));
    host.putEntry(0, static_cast<uint16_t>(first / 16),
                  makeEntry(0, "F          ", static_cast<uint8_t>(first / 16), 0, records, map, false));
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The fill shows behind the end of a file with a partial last block, so a read running past
    // the last record would not match the data.
    std::vector<uint8_t> block(1024, 0xE5);
    const std::size_t from = i * 1024;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(from),
              data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(from + 1024, size)),
              block.begin());
    host.putBlock(0, blocks[i], block);
  }
  return data;
}

std::vector<uint16_t> blocksFrom(uint16_t first, uint16_t count) {
  std::vector<uint16_t> blocks(count);
  for (uint16_t i = 0; i < count; ++i) blocks[i] = static_cast<uint16_t>(first + i);
  return blocks;
}

TEST(ZebRuns, WholeBlocksSideBySideAreReadInOneDiskCall) {
  struct Read {
    uint16_t block;  // the first block of the call
    uint8_t sectors;
    bool operator==(const Read&) const = default;
  };
  // Sectors are 128 bytes, eight to a block. A run ends at a gap, at the end of the caller's
  // request or before a partial block. It also ends at 255 sectors: 31 blocks make 248, and the
  // other 9 of the 40 follow as 72. Pieces of 100 bytes still cost one transfer a block, as the
  // rest is served from the buffer.
  const struct {
    const char* what;
    std::vector<uint16_t> blocks;
    uint32_t size;
    uint16_t chunk;
    std::vector<Read> reads;
  } cases[] = {
      {"side by side", {30, 31, 32, 33}, 4096, 8192, {{30, 32}}},
      {"a gap ends a run", {30, 31, 40, 41}, 4096, 8192, {{30, 16}, {40, 16}}},
      {"the partial last block alone", {30, 31, 32}, 2560, 8192, {{30, 16}, {32, 8}}},
      {"a read ends inside a run", {30, 31, 32, 33}, 4096, 3072, {{30, 24}, {33, 8}}},
      {"pieces of blocks, block by block", {30, 31}, 2048, 100, {{30, 8}, {31, 8}}},
      {"a run goes on into the next entry", blocksFrom(30, 17), 17 * 1024, 32768, {{30, 136}}},
      {"at most 255 sectors a call", blocksFrom(30, 40), 40 * 1024, 40960, {{30, 248}, {61, 72}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    const std::vector<uint8_t> data = putFile(host, c.blocks, c.size);
    const FileHandle h = fileOpen("A:F", 0);
    ASSERT_EQ(h, zebFileHandle);
    host.diskCalls.clear();
    std::vector<uint8_t> back;
    std::vector<uint8_t> buffer(c.chunk);
    for (int32_t n; (n = fileRead(h, buffer.data(), c.chunk)) > 0;)
      back.insert(back.end(), buffer.begin(), buffer.begin() + n);
    fileClose(h);
    EXPECT_EQ(back, data);
    std::vector<Read> reads;
    for (const auto& call : host.diskCalls) {
      // Turns the place back into a block number: track 11, sector 6 is (9 * 26 + 6) / 8 = 30.
      if (call.function == host::diskRead)
        reads.push_back({static_cast<uint16_t>(((call.track - 2) * 26 + call.sector) / 8), call.count});
    }
    EXPECT_EQ(reads, c.reads);
  }
}

// Block 30, the first of F = {30, 31, 32}, fails. The reader's buffer last held another file's
// block: what an ignored read leaves there is zeros, never that file's bytes.
TEST(ZebRuns, AFailedRunIsAskedAboutOnceAndOnlyItsFailingBlockIsLost) {
  // With a lasting fault, Ignore costs block 30 alone and is not asked for again. With two
  // failures, each r repeats the run and the second repeat succeeds. With one failure, Ignore
  // loses nothing, which shows that the blocks are read once more after that answer.
  const struct {
    int attempts;
    const char* keys;
    int questions;
    bool lost;
  } cases[] = {{-1, "i", 1, true}, {2, "rr", 2, false}, {1, "i", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format(), {}, false);
    std::vector<uint8_t> data = putFile(host, {30, 31, 32}, 3072);
    host.putEntry(0, 1, makeEntry(0, "OTHER      ", 0, 0, 8, {40}, false));
    host.putBlock(0, 40, patternBytes(1024, 9));
    // Pieces smaller than a block make the content pass through the reader's buffer and stay
    // there.
    ASSERT_EQ(testing::readWholeFile("A:OTHER", 100), patternBytes(1024, 9));
    host.addFault(0, {11, 6, false, 0x1001, c.attempts});
    host.keys = c.keys;
    if (c.lost) std::fill(data.begin(), data.begin() + 1024, 0);
    EXPECT_EQ(testing::readWholeFile("A:F", 8192), data);
    std::size_t questions = 0;
    for (std::size_t at = 0;
         (at = host.console().find("Data error reading drive A", at)) != std::string::npos; ++at)
      ++questions;
    EXPECT_EQ(questions, static_cast<std::size_t>(c.questions));
    EXPECT_FALSE(host.keysRanOut);
  }
}

// The medium has 77 tracks. Block 242 starts at sector 1936, track 76, and is the last to fit;
// block 250 starts at sector 2000, which would be track 78. It must be turned away before the host
// is called, yet the file keeps its full length of 2048 bytes.
TEST_F(ZebFaults, BlocksBeyondTheMediumGoThroughTheDialogue) {
  host.putEntry(0, 1, makeEntry(0, "WILD       ", 0, 0, 16, {242, 250}, false));
  host.keys = "i";
  std::vector<uint8_t> content = testing::readWholeFile("A:WILD");
  EXPECT_EQ(content.size(), 2048u);
  EXPECT_NE(host.console().find("Sector not found reading drive A"), std::string::npos);
  for (const auto& call : host.diskCalls) EXPECT_LT(call.track, 77);
  EXPECT_FALSE(host.keysRanOut);
}

// Every block named by more than one block-map slot of the directory's files.
std::vector<uint16_t> blocksClaimedTwice(const FakeHost& host) {
  std::vector<int> claims(256, 0);
  std::vector<uint16_t> twice;
  for (uint16_t i = 0; i < 64; ++i) {
    const std::vector<uint8_t> e = host.entry(0, i);
    // Skips entries whose first byte is no user number, such as free ones with E5h.
    if (e[0] >= 0x10) continue;
    for (int slot = 0; slot < 16; ++slot) {
      // Slot value 0 means no block. Testing for exactly 2 lists a block once, however many more
      // claims follow.
      if (e[16 + slot] != 0 && ++claims[e[16 + slot]] == 2) twice.push_back(e[16 + slot]);
    }
  }
  return twice;
}

TEST(ZebDirectoryFaults, AnIgnoredDirectoryReadIsNeverWrittenBackNorTrustedForFreeBlocks) {
  // Block 0 holds the places of the first 24 files, block 1 those of the rest.
  for (const uint16_t failingSector : {uint16_t{0}, uint16_t{8}}) {
    SCOPED_TRACE(failingSector);
    FakeHost host;
    host.addZebDrive(0, testing::sssd8Format());
    for (uint32_t i = 0; i < 30; ++i)
      testing::writeWholeFile("A:F" + std::to_string(i), patternBytes(300, i));
    host.addFault(0, {2, failingSector, false, 0x1001, -1});
    // Empties the cache, so that the create has to read the directory and meets the fault.
    host.setMediaChanged(0);
    host.keys.assign(100, 'i');
    try {
      const FileHandle h = fileCreate("A:NEW.BIN", 0);
      // Either outcome of the create is accepted. What counts is that the old files survive and no
      // block gets two owners.
      if (h >= 0) {
        const std::vector<uint8_t> bytes = patternBytes(3000, 99);
        fileWrite(h, bytes.data(), 3000);
        fileClose(h);
      }
    } catch (const RecoveryExit&) {
      ADD_FAILURE() << "the dialogue ran out of answers";
    }
    EXPECT_NE(host.console().find("Data error reading drive A"), std::string::npos);

    host.clearFaults(0);
    // The checks must see what is on the disk, not copies kept in memory.
    host.setMediaChanged(0);
    for (uint32_t i = 0; i < 30; ++i) {
      EXPECT_EQ(testing::readWholeFile("A:F" + std::to_string(i)), patternBytes(300, i)) << i;
    }
    EXPECT_EQ(blocksClaimedTwice(host), std::vector<uint16_t>{});
  }
}

// Going on would put the old disk's blocks and directory entry on the new one. So the write
// reports 0 bytes, the close fails with -5, and the image stays as it was when the change was
// noticed.
TEST(ZebMediaChange, AFileBeingWrittenStopsWhenItsMediumChanges) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  testing::writeWholeFile("A:KEEP", patternBytes(3000, 1));
  const FileHandle h = fileCreate("A:NEW", 0);
  const std::vector<uint8_t> bytes = patternBytes(4000, 2);
  ASSERT_EQ(fileWrite(h, bytes.data(), 2000), 2000);
  host.setMediaChanged(0);
  SearchRecord record;
  findFirst("A:*.*", 0, record);  // the layer learns of the change
  const std::vector<uint8_t> image = host.rawImage(0);
  EXPECT_EQ(fileWrite(h, bytes.data() + 2000, 2000), 0);
  EXPECT_EQ(fileClose(h), -5);
  EXPECT_EQ(host.rawImage(0), image);
}

// The vector has 2000 bytes, one bit a block, so 15999 is the last that fits. The warning gives
// the block as a signed number and its byte: 65535 prints as -1, and 65535 / 8 is 8191.
TEST(AllocationVector, WarnsOfBlocksItCannotHold) {
  FakeHost host;
  AllocationVector vector;
  vector.markBlock(15999);
  EXPECT_TRUE(host.console().empty());
  vector.markBlock(16000);
  vector.markBlock(0xFFFF);
  // The line ends LF CR, and the formatter writes its LF as CR LF.
  EXPECT_EQ(host.console(),
            "WARNING alu vector exceeded (16000,2000)\r\n\r"
            "WARNING alu vector exceeded (-1,8191)\r\n\r");
  EXPECT_TRUE(vector.isMarked(15999));
  EXPECT_FALSE(vector.isMarked(16000));
}

TEST(AllocationVector, FindsTheFirstFreeBlockWithinTheMedium) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  ASSERT_EQ(classifyDrive(0), zebMedium);
  AllocationVector vector;
  ZebDrive d;
  d.highestBlock = 300;
  for (uint16_t b = 0; b < 260; ++b) vector.markBlock(b);
  EXPECT_EQ(vector.findFreeBlock(d), 260);
  // Fills the vector up to the end of byte 37, which holds blocks 296 to 303. The next clear bit
  // lies past block 300, and 0 then means that no block is free.
  for (uint16_t b = 260; b <= 303; ++b) vector.markBlock(b);
  EXPECT_EQ(vector.findFreeBlock(d), 0);  // 301 to 303 are clear in their byte but beyond the medium
  d.highestBlock = 0xFFFF;                // never read past the vector's end
  for (uint16_t b = 304; b < 16000; ++b) vector.markBlock(b);
  EXPECT_EQ(vector.findFreeBlock(d), 0);
}

}  // namespace
}  // namespace zebsh
