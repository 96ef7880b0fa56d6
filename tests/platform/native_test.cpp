// The host's native services: the queues between processes, the disk entry, host memory with
// the process's records, and the identity the shell reads at start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "host/host.h"
#include "platform/dos/dos_errors.h"
#include "platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

// Name fields hold eight characters padded with spaces and no terminator, so "DOzod" is stored as
// five letters and three spaces. The padding goes in first because memcpy lays only the letters
// over it. A name must not exceed eight characters: the copy takes its whole length. The
// descriptor serves createQueue, the block every later open, read and write.
struct QueueRecords {
  uint8_t descriptor[host::queueDescriptorSize] = {};
  uint8_t block[host::queueBlockSize] = {};
  explicit QueueRecords(const char* name) {
    host::pokeWord(descriptor + 4, 1);
    std::memset(descriptor + 6, ' ', 8);
    std::memcpy(descriptor + 6, name, std::strlen(name));
    host::pokeWord(descriptor + 16, 1);
    std::memset(block + 8, ' ', 8);
    std::memcpy(block + 8, name, std::strlen(name));
  }
};

// What start-up does: open DOzod (making it the first time) and take the token.
uint16_t takeToken(Platform& platform, QueueRecords& q) {
  // A nonzero answer means the queue does not exist yet. Only the process that makes it writes the
  // one message, so a later caller finds the queue open and gets 0 only if that message is still
  // there to read.
  if (platform.openQueue(q.block) != 0) {
    platform.createQueue(q.descriptor);
    platform.openQueue(q.block);
    platform.writeQueue(q.block);
  }
  return platform.readQueueConditional(q.block);
}

// A second platform is built from the same config, so both share one host directory and compete
// for the same queues as two processes would.
class QueueTest : public PlatformTest {
 protected:
  std::unique_ptr<Platform> second() {
    return std::make_unique<Platform>(config, std::make_unique<ScriptedConsole>(),
                                      makeFixedClock(startTime()));
  }
};

TEST_F(QueueTest, OneTokenPerHostDirectory) {
  QueueRecords mine("DOzod");
  EXPECT_NE(p().openQueue(mine.block), 0) << "no shell has run here yet";
  EXPECT_EQ(takeToken(p(), mine), 0);
  EXPECT_NE(p().readQueueConditional(mine.block), 0) << "the one message is taken";
  auto other = second();
  QueueRecords theirs("DOzod");
  EXPECT_NE(takeToken(*other, theirs), 0) << "a second console is refused";
  EXPECT_EQ(p().writeQueue(mine.block), 0);
  EXPECT_EQ(other->readQueueConditional(theirs.block), 0) << "given back, the token can be taken";
  // The holder is destroyed without writing the token back, so its return here is the work of the
  // platform's end alone.
  other.reset();
  EXPECT_EQ(p().readQueueConditional(mine.block), 0) << "and it comes back when its holder goes";
  QueueRecords disk("MXdisk");
  EXPECT_EQ(p().openQueue(disk.block), 0) << "the host provides MXdisk";
  EXPECT_EQ(p().readQueue(disk.block), 0);
  // This is the waiting read, not the conditional one: with the lock already held by the caller it
  // has to answer with an error instead of blocking the test.
  EXPECT_NE(p().readQueue(disk.block), 0) << "waiting for oneself would never end";
  EXPECT_EQ(p().writeQueue(disk.block), 0);
  QueueRecords hostile("../x");
  EXPECT_NE(p().createQueue(hostile.descriptor), 0);
}

// Given back, the disk lock stays with its holder a few milliseconds, so a run of disk calls
// costs no system calls; another process gets it soon after, and at once when the holder waits
// for the console.
TEST_F(QueueTest, TheDiskLockLingersBrieflyAndNeverWhileTheConsoleIsAwaited) {
  QueueRecords mine("MXdisk");
  QueueRecords theirs("MXdisk");
  // The one key typed here is read only near the end, where waiting for it must release the lock.
  start("k");
  auto other = second();
  ASSERT_EQ(p().openQueue(mine.block), 0);
  ASSERT_EQ(other->openQueue(theirs.block), 0);
  for (int call = 0; call < 3; ++call) {
    ASSERT_EQ(p().readQueue(mine.block), 0);
    EXPECT_NE(other->readQueueConditional(theirs.block), 0) << "held";
    ASSERT_EQ(p().writeQueue(mine.block), 0);
  }
  const auto given = std::chrono::steady_clock::now();
  // The loop stops on the first successful read, which leaves the lock with the other platform, or
  // after two seconds. A lock that never comes free thus fails the 200 ms check below instead of
  // hanging the test.
  while (other->readQueueConditional(theirs.block) != 0 &&
         std::chrono::steady_clock::now() - given < std::chrono::seconds(2)) {
  }
  EXPECT_LT(std::chrono::steady_clock::now() - given, std::chrono::milliseconds(200));
  EXPECT_NE(p().readQueueConditional(mine.block), 0) << "the other process has it now";
  // Its end frees the lock it won in the loop, so that p() can take it again below.
  other.reset();

  auto third = second();
  ASSERT_EQ(third->openQueue(theirs.block), 0);
  ASSERT_EQ(p().readQueue(mine.block), 0);
  ASSERT_EQ(p().writeQueue(mine.block), 0);
  EXPECT_EQ(p().readKeyNoBreak(), 'k');
  // One attempt, with no polling: a lock still lingering after the write above would refuse it.
  EXPECT_EQ(third->readQueueConditional(theirs.block), 0) << "let go before the key was awaited";
}

// The child takes the token and reports through the pipe, so the parent tries only once it is
// really held. SIGKILL lets no destructor run in the child, which leaves only the kernel to give
// the token back.
TEST_F(QueueTest, TheTokenReturnsWhenItsHolderIsKilled) {
  p();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Platform holder(config, std::make_unique<ScriptedConsole>(), makeFixedClock(startTime()));
    QueueRecords q("DOzod");
    const char answer = takeToken(holder, q) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    pause();
    // Should the pause end, the child must leave without returning into the test runner it was
    // forked from.
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  QueueRecords mine("DOzod");
  EXPECT_NE(takeToken(p(), mine), 0) << "held by the other process";
  kill(child, SIGKILL);
  // Waiting for the child makes sure it is gone before the token is tried again.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(p().readQueueConditional(mine.block), 0) << "the kernel gave it back";
  close(ready[0]);
  close(ready[1]);
}

TEST_F(PlatformTest, DiskEntrySelectsZebDrivesAndMovesTheirSectors) {
  const ZebGeometry geometry = *findFormat("8in-sssd");
  const std::string image = (root_ / "a.img").string();
  ASSERT_EQ(makeImage(image, geometry, "LABEL", false), "");
  ZebDriveSpec spec;
  spec.letter = 'A';
  spec.options.imagePath = image;
  spec.options.geometry = geometry;
  // The drive has to be in config before start(), which builds the platform from it.
  config.zebDrives.push_back(spec);
  Platform& platform = start();
  uint8_t* system = platform.segment(platform.systemDataSegment());
  EXPECT_NE(host::peekWord(system + host::sysDiskEntryOffset + 2), 0);

  // Select answers with the offset of a drive header within the system data segment, and the
  // header holds the offset of the parameter record in that same segment. Both steps therefore add
  // to the same base.
  const uint16_t header = platform.diskEntry(host::diskSelect, 0, 0, nullptr);
  ASSERT_GT(header, 0xC00);
  const uint8_t* parameters = system + host::peekWord(system + header + host::dhParameters);
  EXPECT_EQ(host::peekWord(parameters + host::dpSectorsPerTrack), geometry.sectorsPerTrack);
  EXPECT_EQ(parameters[host::dpBlockShift], geometry.blockShift());
  EXPECT_EQ(parameters[host::dpExtentMask], geometry.extentMask());
  EXPECT_EQ(host::peekWord(parameters + host::dpHighestBlock), geometry.highestBlock());
  EXPECT_EQ(host::peekWord(parameters + host::dpHighestEntry), geometry.highestEntry());
  // The allocation word is kept high byte first: bytes C0h and 00h stand for C000h.
  EXPECT_EQ((parameters[host::dpDirAlloc0] << 8) | parameters[host::dpDirAlloc1],
            geometry.directoryAllocation());
  EXPECT_EQ(host::peekWord(parameters + host::dpReservedTracks), geometry.reservedTracks);
  EXPECT_EQ(parameters[host::dpSectorShift], geometry.sectorShift());
  uint8_t record[host::driveParametersSize];
  geometry.fillDriveParameters(record);
  EXPECT_EQ(std::vector<uint8_t>(parameters, parameters + host::driveParametersSize),
            std::vector<uint8_t>(record, record + host::driveParametersSize))
      << "the medium's own record, check vector size included";

  std::vector<uint8_t> sector(geometry.sectorSize, 0x5A);
  host::IoRequest request;
  request.track = geometry.reservedTracks;
  request.sector = 3;
  request.sectorCount = 1;
  request.drive = 0;
  request.buffer = sector.data();
  EXPECT_EQ(platform.diskEntry(host::diskWrite, 0, 0, &request), statusOk);
  // The second buffer starts as zeros, so it can equal the 5Ah pattern only if the sector was
  // really read back.
  std::vector<uint8_t> back(geometry.sectorSize, 0);
  request.buffer = back.data();
  EXPECT_EQ(platform.diskEntry(host::diskRead, 0, 0, &request), statusOk);
  EXPECT_EQ(back, sector);
  EXPECT_EQ(platform.diskEntry(host::diskRead, 0, 0, nullptr), statusGeneralFailure);

  const uint16_t dos = platform.diskEntry(host::diskSelect, 2, 0, nullptr);
  ASSERT_GT(dos, 0xC00);
  // The mask drops bit 0, so FFFEh and FFFFh both pass as the mark of a drive without a ZEB
  // medium. C: (2), the unassigned H: (7) and number 28 all have to show it.
  EXPECT_EQ(host::peekWord(system + host::peekWord(system + dos + host::dhParameters)) & 0xFFFE, 0xFFFE);
  const uint16_t unassigned = platform.diskEntry(host::diskSelect, 7, 0, nullptr);
  EXPECT_EQ(host::peekWord(system + host::peekWord(system + unassigned + host::dhParameters)) & 0xFFFE,
            0xFFFE);
  request.drive = 2;
  EXPECT_EQ(platform.diskEntry(host::diskRead, 0, 0, &request), statusGeneralFailure);
  const uint16_t pastZ = platform.diskEntry(host::diskSelect, 28, 0, nullptr);
  ASSERT_GT(pastZ, 0xC00) << "a drive past Z is no ZEB medium either: DOS answers for it";
  EXPECT_EQ(host::peekWord(system + host::peekWord(system + pastZ + host::dhParameters)) & 0xFFFE, 0xFFFE);

  // DOS calls on the ZEB drive fail as on a medium DOS cannot read; its root is its directory.
  EXPECT_EQ(platform.openFile("A:X.TXT", 0), fail(errorFailedOnMedium));
  EXPECT_EQ(platform.findFirst("A:*.*", 0), fail(errorFailedOnMedium));
  EXPECT_EQ(platform.changeDirectory("A:\\"), 0);
  EXPECT_EQ(platform.changeDirectory("A:\\SUB"), fail(errorPathNotFound));
  // Starting from "x" proves that the call itself stored the empty root path. Here and in diskFree
  // A: is drive 1, while the disk entry counts it as 0.
  char current[64] = "x";
  EXPECT_EQ(platform.currentDirectory(1, current), 0);
  EXPECT_STREQ(current, "");
  char name[128];
  EXPECT_EQ(platform.trueName("a:\\file.txt", name), 0);
  EXPECT_STREQ(name, "A:\\FILE.TXT");
  EXPECT_EQ(platform.diskFree(1).sectorsPerCluster, 0xFFFF);
}

TEST_F(PlatformTest, ProcessRecordsInHostMemory) {
  addDrive('F');
  Platform& platform = start();
  const host::FarAddress pd = platform.processDescriptor();
  const uint8_t* descriptor = platform.segment(pd.segment) + pd.offset;
  EXPECT_NE(host::peekWord(descriptor + host::pdDriveTableOffset + 2 * 2), 0);
  EXPECT_NE(host::peekWord(descriptor + host::pdDriveTableOffset + 2 * 5), 0);
  EXPECT_EQ(host::peekWord(descriptor + host::pdDriveTableOffset + 2 * 4), 0);
  // Every DOS drive is marked in the excluded-drive table, so routing needs no disk call for it.
  const uint16_t excludedSegment = host::peekWord(descriptor + host::pdExcludedDrivesOffset);
  ASSERT_NE(excludedSegment, 0);
  const uint8_t* record = platform.segment(excludedSegment);
  // The table's address is read afresh at each call, offset at 4 and segment at 6, so a change of
  // assignment shows. Entries are two bytes each after a two-byte start: F:, drive 5, is at byte
  // 12, and bit 7 is its mark.
  auto marked = [&](int drive) {
    const uint8_t* table = platform.segment(host::peekWord(record + 6)) + host::peekWord(record + 4);
    return (table[2 + 2 * drive] & 0x80) != 0;
  };
  EXPECT_TRUE(marked(2));
  EXPECT_TRUE(marked(5));
  EXPECT_FALSE(marked(4)) << "not assigned";
  EXPECT_FALSE(marked(6));
  ASSERT_EQ(platform.changeDirectory("G:=C:\\"), 0);
  EXPECT_TRUE(marked(6)) << "assigned to a DOS directory";
  ASSERT_EQ(platform.changeDirectory("G:="), 0);
  EXPECT_FALSE(marked(6)) << "the assignment undone";
  EXPECT_NE(host::peekWord(platform.segment(platform.systemDataSegment()) + host::sysEditionOffset), 0);
  // The answer is 26 whether or not the drive exists, so only currentDisk tells if the selection
  // took effect.
  EXPECT_EQ(platform.selectDisk(5), 26);
  EXPECT_EQ(platform.currentDisk(), 5);
  EXPECT_EQ(platform.selectDisk(9), 26);
  EXPECT_EQ(platform.currentDisk(), 5) << "a drive that is not there is not selected";
  EXPECT_NE(platform.loggedInDrives() & (1 << 5), 0);
  platform.resetDrives(1 << 5);
  EXPECT_EQ(platform.loggedInDrives() & (1 << 5), 0);

  // The environment: VER=6.0 by default, in a block whose control block names the program.
  const uint8_t* env = platform.environmentBlock();
  EXPECT_STREQ(reinterpret_cast<const char*>(env), "VER=6.0");
  // "VER=6.0" and its terminator fill bytes 0 to 7; the zero at byte 8 is the empty string that
  // closes the environment.
  EXPECT_EQ(env[8], 0);
  EXPECT_EQ(platform.environmentParagraphs(), 32);
  EXPECT_EQ(env[-16], 'M');
  EXPECT_EQ(host::peekWord(env - 15), platform.programSegment());
  const uint8_t* psp = platform.segment(platform.programSegment());
  // The PSP holds the environment's segment at 2Ch; times 16 it must equal the block's distance
  // from the start of host memory.
  EXPECT_EQ(host::peekWord(psp + 0x2C) * 16, env - platform.segment(0));
  EXPECT_EQ(platform.currentProcess(), platform.programSegment());
  EXPECT_EQ(psp[host::peekWord(psp + 0x34) + 1], 1) << "handle 1 is the console";
  // Sizes are in paragraphs of 16 bytes, so 1000h asks for 64 KB.
  EXPECT_EQ(platform.resizeMemory(0x1000), 0);
  EXPECT_EQ(platform.resizeMemory(0x2000), 0);
  EXPECT_EQ(platform.resizeMemory(0xF000), fail(errorInsufficientMemory));
  try {
    platform.terminate(7);
    ADD_FAILURE() << "4Ch does not return";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 7) << "the process ends with the code given";
  }
}

TEST_F(PlatformTest, OptionsForStartUpBranches) {
  config.environment = {"PATH=C:\\BIN", "X=1"};
  config.environmentBytes = 100;
  config.brokenEnvironmentBlock = true;
  config.memoryGrowthFails = true;
  config.release = 0x1650;
  config.switchChar = '-';
  config.lastReturnCode = 0x0102;
  applyCountry(config, "us");
  Platform& platform = start();
  const uint8_t* env = platform.environmentBlock();
  EXPECT_STREQ(reinterpret_cast<const char*>(env), "PATH=C:\\BIN");
  // "PATH=C:\BIN" is 11 characters, so with its terminator the next string starts at byte 12.
  EXPECT_STREQ(reinterpret_cast<const char*>(env + 12), "X=1");
  // 100 bytes round up to whole paragraphs: six hold only 96, so seven are needed.
  EXPECT_EQ(platform.environmentParagraphs(), 7);
  EXPECT_NE(env[-16], 'M');
  // Shrinking still works when growth is set to fail; going from 0800h back to 1000h is growth and
  // is refused.
  EXPECT_EQ(platform.resizeMemory(0x0800), 0);
  EXPECT_EQ(platform.resizeMemory(0x1000), fail(errorInsufficientMemory)) << "growth fails";
  // Bit 9 is 0200h, and 1650h without it is 1450h.
  EXPECT_EQ(platform.hostRelease(), 0x1450) << "bit 9 cleared";
  EXPECT_EQ(platform.switchCharacter(), '-');
  EXPECT_EQ(platform.lastReturnCode(), 0x0102);
  uint8_t country[host::countryInfoSize];
  platform.countryInfo(country);
  EXPECT_EQ(host::peekWord(country), 0);
  EXPECT_EQ(country[11], '-');
  EXPECT_EQ(country[13], ':');
  // Bit 0 of the time format chooses the clock: 0 for 12 hours, 1 for 24.
  EXPECT_EQ(country[17] & 1, 0);
}

TEST_F(PlatformTest, DenmarkIsTheDefaultCountry) {
  uint8_t country[host::countryInfoSize];
  p().countryInfo(country);
  EXPECT_EQ(host::peekWord(country), 1);
  EXPECT_EQ(country[11], '-');
  EXPECT_EQ(country[13], '.');
  EXPECT_EQ(country[17] & 1, 1);
  // A separate config, never started: applyCountry only fills in fields, and returns false for a
  // code it does not know.
  PlatformConfig iso;
  EXPECT_TRUE(applyCountry(iso, "iso"));
  EXPECT_EQ(iso.dateFormat, 2);
  EXPECT_EQ(iso.timeSeparator, ':');
  EXPECT_FALSE(applyCountry(iso, "xx"));
}

}  // namespace
}  // namespace zebsh::platform::testing
