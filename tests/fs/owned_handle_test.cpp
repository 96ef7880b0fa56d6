// An owned handle's close is clean-up: nothing leaves it, not even a break it meets.
#include "fs/owned_handle.h"

#include <gtest/gtest.h>

#include "fs/platform_layer.h"
#include "host/host.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

TEST(OwnedHandle, ABreakMetByTheCloseAsItsOwnerGoesIsPassedOver) {
  testing::ShellHarness harness;
  harness.writeHostFile('C', "x.txt", "text");
  testing::PlatformLayer layer(harness);
  // As the shell runs a command: its break entry, with BREAK ON.
  shell.programSegment = host::dos().programSegment();
  shell.recoveryPointRecorded = true;
  host::dos().setBreakHandler(onBreak);
  host::dos().setBreakChecking(1);
  FileHandle handle = -1;
  {
    const OwnedHandle file(fileOpen("C:X.TXT", openRead));
    handle = file.get();
    ASSERT_GE(handle, 0);
    layer.type("\x03");
  }
  char byte = 0;
  EXPECT_LT(fileRead(handle, &byte, 1), 0);  // closed all the same
  // The next call is the command's own again: a break there interrupts it.
  layer.type("\x03");
  EXPECT_THROW(fileOpen("C:X.TXT", openRead), RecoveryExit);
}

}  // namespace
}  // namespace zebsh
