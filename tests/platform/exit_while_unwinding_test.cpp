// Clean-up that calls the host while another exit unwinds (a destructor closing a file, asking
// the console) must not end the process at once: the host keeps the exit it would have thrown
// and throws it at the first service call after the unwinding.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

using ExitWhileUnwinding = PlatformTest;

// What a destructor of the shell does: ask the console for a line or a key.
struct AsksTheConsoleWhenDestroyed {
  Platform& dos;
  bool line;
  ~AsksTheConsoleWhenDestroyed() {
    if (line) {
      uint8_t buffer[16] = {10};
      dos.bufferedInput(buffer);
    } else {
      for (int i = 0; i < 200; ++i) dos.readKeyNoBreak();
    }
  }
};

TEST_F(ExitWhileUnwinding, TheEndOfInputWaitsForTheUnwindingToFinish) {
  for (const bool line : {true, false}) {
    SCOPED_TRACE(line ? "a line" : "keys");
    Platform& dos = start();  // no input at all: every read meets its end
    try {
      AsksTheConsoleWhenDestroyed asks{dos, line};
      throw std::runtime_error("the first exit");
    } catch (const std::runtime_error& first) {
      EXPECT_STREQ(first.what(), "the first exit");
    }
    EXPECT_THROW(dos.getVerify(), ProcessExit);
  }
}

TEST_F(ExitWhileUnwinding, AReadThatMeetsTheEndOutsideAnUnwindingEndsTheProcess) {
  Platform& dos = start();
  uint8_t buffer[16] = {10};
  EXPECT_THROW(dos.bufferedInput(buffer), ProcessExit);
}

}  // namespace
}  // namespace zebsh::platform::testing
