// Clean-up that meets the disk: in a destructor while an exit unwinds, or in a clean-up scope on
// the normal path. No dialogue is held there and nothing leaves it; the first exit goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fs/device_error.h"
#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "shell/recovery.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::makeEntry;
using testing::patternBytes;

// Runs the work as its owner goes.
struct OnDestruction {
  std::function<void()> work;
  ~OnDestruction() { work(); }
};

int writes(const FakeHost& host) {
  int n = 0;
  for (const auto& call : host.diskCalls) n += call.function == host::diskWrite;
  return n;
}

TEST(ZebCleanUp, DeviceErrorsAreNotAskedAboutAndNothingIsWritten) {
  // F holds block 30 (track 11, sector 6); the directory is track 2 on.
  static const testing::SectorFault dataRead{11, 6, false, 0x1001, -1};
  static const testing::SectorFault directoryWrite{2, 0, true, 0x1001, -1};
  const struct {
    const char* what;
    std::function<void(FakeHost&)> arrange;  // before the exit
    std::function<void()> cleanUp;
    uint32_t reported;  // device errors met
  } cases[] = {
      {"a read of a failing block", [](FakeHost& host) { host.addFault(0, dataRead); },
       [] {
         const FileHandle h = fileOpen("A:F", openRead);
         uint8_t bytes[16];
         EXPECT_EQ(fileRead(h, bytes, sizeof bytes), 16);
         fileClose(h);
       },
       1},
      {"a delete: the directory is not written", [](FakeHost& host) { host.addFault(0, directoryWrite); },
       [] { EXPECT_EQ(fileDelete("A:F"), 0); }, 0},
      {"a drive that cannot be selected", [](FakeHost& host) { host.setSelectStatus(0, 0x80); },
       [] { EXPECT_EQ(classifyDrive(0), dosMedium); }, 1},
      {"a read after the medium changed",
       [](FakeHost& host) {
         ASSERT_EQ(fileOpen("A:F", openRead), zebFileHandle);
         host.setMediaChanged(0);
       },
       [] {
         uint8_t bytes[16];
         EXPECT_EQ(classifyDrive(0), zebMedium);
         EXPECT_EQ(fileRead(zebFileHandle, bytes, sizeof bytes), -21);
       },
       1},
  };
  for (const bool unwinding : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unwinding ? ", while an exit unwinds" : ", in a clean-up scope"));
      FakeHost host;
      host.addZebDrive(0, testing::sssd8Format(), {}, false);
      const std::vector<uint8_t> entry = makeEntry(0, "F          ", 0, 0, 8, {30}, false);
      host.putEntry(0, 0, entry);
      host.putBlock(0, 30, patternBytes(1024, 3));
      c.arrange(host);
      const int writesBefore = writes(host);
      const uint32_t reportedBefore = deviceErrorsReported();
      if (unwinding) {
        try {
          const OnDestruction owner{c.cleanUp};
          raiseRecovery(NameTooLong);
        } catch (const RecoveryExit& exit) {
          EXPECT_EQ(exit.code, NameTooLong);  // the first exit, not one of the clean-up's
        }
      } else {
        const CleanUpScope scope;
        c.cleanUp();
      }
      EXPECT_EQ(deviceErrorsReported() - reportedBefore, c.reported);
      EXPECT_EQ(host.console(), "");
      EXPECT_EQ(host.keysRead, 0u);
      EXPECT_FALSE(host.keysRanOut);
      EXPECT_EQ(writes(host), writesBefore);
      EXPECT_EQ(host.entry(0, 0), entry);
      EXPECT_EQ(host.queueDepth, 0);
    }
  }
}

TEST(ZebCleanUp, TheWorkLeftOverIsDoneAtTheHeadOfTheNextTurn) {
  // A file made by a command whose exit met a failing directory on the way out: the close in
  // the owner's destructor wrote nothing, and the next turn removes the file, asking as usual.
  FakeHost host;
  host.addZebDrive(0, testing::sssd8Format(), {}, false);
  try {
    const OnDestruction owner{[] { fileClose(zebWriterHandle); }};
    ASSERT_EQ(fileCreate("A:NEW", 0), zebWriterHandle);
    ASSERT_EQ(fileWrite(zebWriterHandle, patternBytes(1500, 1).data(), 1500), 1500);
    host.addFault(0, {2, 0, true, 0x1001, 1});
    raiseRecovery(Abort);
  } catch (const RecoveryExit&) {
  }
  EXPECT_EQ(host.console(), "");
  host.keys = "r";
  abandonZebFiles();
  EXPECT_NE(host.console().find("Data error writing drive A\r\nAbort, Retry, Ignore ? r"), std::string::npos);
  EXPECT_EQ(host.entry(0, 0)[0], 0xE5);
  EXPECT_FALSE(host.keysRanOut);
}

}  // namespace
}  // namespace zebsh
