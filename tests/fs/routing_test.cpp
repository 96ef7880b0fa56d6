// Classification of drives and the DOS branch of every operation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fs/file_access.h"
#include "host/native_services.h"
#include "shell/recovery.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;

// Checks, against a fake host, how a path or drive number is routed to DOS or to the ZEB code, and
// what the DOS branch hands over and gives back. Each test builds its own FakeHost, which the
// layer reaches without being passed it and which logs disk calls, DOS calls and console text for
// the checks. Drives count from 0 for A in takeDrivePrefix and classifyDrive, but from 1 in
// currentDirectory.
TEST(TakeDrivePrefix, SplitsTheDriveOff) {
  FakeHost host;
  host.currentDrive = 3;
  // One backslash after the colon goes with the prefix, while a path without a drive keeps its
  // own. A character that is no letter still yields a number: for "1" it is 31h - 61h, FFD0h in 16
  // bits.
  const struct {
    const char* path;
    uint16_t drive;
    const char* rest;
  } cases[] = {
      {"b:FOO", 1, "FOO"},   {"B:FOO", 1, "FOO"}, {"B:\\FOO", 1, "FOO"}, {"B:\\\\FOO", 1, "\\FOO"},
      {"\\FOO", 3, "\\FOO"}, {"FOO", 3, "FOO"},   {"", 3, ""},           {"1:X", 0xFFD0, "X"},
  };
  for (const auto& c : cases) {
    const char* rest = nullptr;
    EXPECT_EQ(takeDrivePrefix(c.path, rest), c.drive) << c.path;
    EXPECT_STREQ(rest, c.rest) << c.path;
  }
}

TEST(ClassifyDrive, ZebOnlyWhenServedByItselfNotExcludedAndMarkedZeb) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  host.addZebDrive(1, testing::sssd8Format());
  host.addZebDrive(4, testing::sssd8Format());
  EXPECT_EQ(classifyDrive(0), zebMedium);
  // Bit 0 stands for drive A: the reset touches the one drive being classified.
  EXPECT_EQ(host.lastResetMask, 0x0001);
  EXPECT_TRUE(host.diskCalls.back().queueHeld);
  EXPECT_EQ(host.queueDepth, 0);
  EXPECT_EQ(classifyDrive(2), dosMedium);  // parameters marked FFFFh
  host.mapDrive(1, 0);
  EXPECT_EQ(classifyDrive(1), dosMedium);
  host.excludeDrive(4);
  EXPECT_EQ(classifyDrive(4), dosMedium);
  // The marker is stored low byte first, so FEh at 0 and FFh at 1 make FFFEh.
  host.patchParameters(0, 0, 0xFE);  // FFFEh marks a drive without ZEB media too
  host.patchParameters(0, 1, 0xFF);
  EXPECT_EQ(classifyDrive(0), dosMedium);
}

TEST(ClassifyDrive, SelectFailureAsksRetryUntilTheDriveAnswers) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  host.setSelectStatus(0, 0x80, 2);
  host.keys = "irr";  // Ignore is not offered: asked again; two retries fail once more, then succeed
  EXPECT_EQ(classifyDrive(0), zebMedium);
  EXPECT_NE(host.console().find("Not ready error reading drive A\r\nAbort, Retry ? i\r\nAbort, Retry ? r"),
            std::string::npos);
  EXPECT_FALSE(host.keysRanOut);
  // With -1 the select goes on failing, so Abort is the way out. It leaves as an exception, and
  // the disk queue must be given back on that path too.
  host.setSelectStatus(0, 0x80, -1);
  host.keys = "a";
  try {
    classifyDrive(0);
    ADD_FAILURE() << "Abort returned";
  } catch (const RecoveryExit& exit) {
    EXPECT_EQ(exit.code, Abort);
  }
  EXPECT_EQ(host.queueDepth, 0);
}

// Each operation on a DOS drive is one DOS call with the caller's values, and passes its result on.
TEST(DosBranch, EveryOperationIsOneDosCall) {
  FakeHost host;
  host.directory = "WORK";
  uint16_t time = 0x1111;
  uint16_t date = 0x2222;
  SearchRecord record;
  char cwd[64];
  // The result is planted in the fake before the call, so each row shows it coming back unaltered.
  // Arguments are logged in decimal: 0x1111 and 0x2222 appear as 4369 and 8738. Open mode 0x42
  // reaches DOS as 2. A count of 40000 would turn negative in a signed 16-bit number, so that row
  // guards both the count and the result type.
  const struct {
    std::function<int32_t()> call;
    const char* logged;
    int32_t result;
  } cases[] = {
      {[] { return fileOpen("C:\\A.TXT", 0x42); }, "open C:\\A.TXT 2", 5},
      {[] { return fileOpen("x.txt", 0); }, "open x.txt 0", -2},
      {[] { return fileCreate("C:NEW", 0x20); }, "create C:NEW 32", 6},
      {[] { return fileClose(5); }, "close 5", 0},
      {[] { return fileCloseWithAttributes(5, 0x21); }, "closeWithAttributes 5 33", 0},
      {[] { return fileRead(5, nullptr, 40000); }, "read 5 40000", 40000},
      {[] { return fileWrite(6, "x", 1); }, "write 6 1", -5},
      {[] { return fileSeek(5, 70000, 2); }, "seek 5 2 70000", 70000},
      {[&] { return fileDateTime(true, 5, time, date); }, "stamp 5 1 4369 8738", 0},
      {[&] { return findFirst("C:*.*", 0x16, record); }, "findFirst C:*.* 22", 0},
      {[&] { return findNext(record); }, "findNext ", -18},
      {[] { return fileDelete("C:OLD"); }, "delete C:OLD", -5},
      {[] { return fileRename("C:A", "B"); }, "rename C:A B", 0},
      {[] { return fileAttributes("C:A", 0x21, true); }, "attributes C:A 1 33", 0},
      {[] { return fileAttributes("C:A", 0, false); }, "attributes C:A 0 0", 0x20},
      {[&] { return currentDirectory(3, cwd); }, "cwd 3", 0},
      {[] { return makeDirectory("C:\\D"); }, "md C:\\D", 0},
      {[] { return removeDirectory("C:\\D"); }, "rd C:\\D", -16},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so that a size of 1 below also rules out an extra call made to probe
    // the drive.
    host.dosCalls.clear();
    host.dosResult = c.result;
    EXPECT_EQ(c.call(), c.result) << c.logged;
    ASSERT_EQ(host.dosCalls.size(), 1u) << c.logged;
    EXPECT_EQ(host.dosCalls[0], c.logged);
  }
  // DOS writes what a search finds at the transfer address, so it must point into the caller's
  // record.
  EXPECT_EQ(host.transferAddress, record.bytes);
  EXPECT_STREQ(cwd, "WORK");
}

TEST(DosBranch, StampsAndFreeSpaceComeBackThroughTheOutputs) {
  FakeHost host;
  host.stampResult = {0x7A00, 0x1234};
  uint16_t time = 0;
  uint16_t date = 0;
  EXPECT_EQ(fileDateTime(false, 5, time, date), 0);
  EXPECT_EQ(time, 0x7A00);
  EXPECT_EQ(date, 0x1234);

  // The 4 becomes the result and the rest fill the outputs in this order: 4 sectors * 100 clusters
  // * 512 bytes are 204800 bytes free.
  host.freeInfo = {4, 100, 512, 2000};
  uint16_t available = 0, bytes = 0, total = 0;
  EXPECT_EQ(diskFreeSpace(3, available, bytes, total), 4);
  EXPECT_EQ(host.dosCalls.back(), "diskFree 3");
  EXPECT_EQ(available, 100);
  EXPECT_EQ(bytes, 512);
  EXPECT_EQ(total, 2000);
  host.freeInfo = {};
  EXPECT_EQ(diskFreeSpace(3, available, bytes, total), -1);
}

// The current drive picks the branch and the path is not looked at. With ZEB drive A current, even
// C:\NEW is refused with -13; with C current, A:\NEW goes to DOS as it stands.
TEST(DosBranch, DirectoriesFollowTheCurrentDriveNotThePath) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  host.currentDrive = 0;
  EXPECT_EQ(makeDirectory("C:\\NEW"), -13);
  EXPECT_EQ(removeDirectory("C:\\NEW"), -13);
  EXPECT_TRUE(host.dosCalls.empty());
  host.currentDrive = 2;
  host.dosResult = 0;
  EXPECT_EQ(makeDirectory("A:\\NEW"), 0);
  EXPECT_EQ(host.dosCalls.back(), "md A:\\NEW");
}

TEST(DosBranch, ZebDriveHasNoCurrentDirectory) {
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format());
  char cwd[64];
  // Filled with text first, so the empty string found below must come from a terminator written by
  // the call.
  std::memset(cwd, 'x', sizeof cwd);
  EXPECT_EQ(currentDirectory(1, cwd), 0);
  EXPECT_STREQ(cwd, "");
  EXPECT_TRUE(host.dosCalls.empty());
}

}  // namespace
}  // namespace zebsh
