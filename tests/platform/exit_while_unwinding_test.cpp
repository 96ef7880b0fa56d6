// Clean-up that calls the host while another exit unwinds (a destructor closing a file, asking
// the console) must not end the process at once: the host keeps the exit it would have thrown
// and throws it at the first service call after the unwinding.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

using ExitWhileUnwinding = PlatformTest;

// Reads of a line or a key past the end of input answer as Enter does, until the guard ends
// the process after a hundred of them: 200 reads always reach it.
void readPastTheEnd(Platform& dos, bool line) {
  for (int i = 0; i < 200; ++i) {
    if (line) {
      uint8_t buffer[16] = {10};
      dos.bufferedInput(buffer);
    } else {
      dos.readKeyNoBreak();
    }
  }
}

// What a destructor of the shell does: ask the console for lines or keys.
struct AsksTheConsoleWhenDestroyed {
  Platform& dos;
  bool line;
  ~AsksTheConsoleWhenDestroyed() { readPastTheEnd(dos, line); }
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

TEST_F(ExitWhileUnwinding, ReadsPastTheEndOutsideAnUnwindingEndTheProcess) {
  for (const bool line : {true, false}) {
    SCOPED_TRACE(line ? "lines" : "keys");
    Platform& dos = start();
    EXPECT_THROW(readPastTheEnd(dos, line), ProcessExit);
  }
}

// EXIT reached from clean-up: the process ends with its code, but only once the exit that is
// unwinding has gone by.
struct EndsTheProcessWhenDestroyed {
  Platform& dos;
  ~EndsTheProcessWhenDestroyed() { dos.terminate(7); }
};

TEST_F(ExitWhileUnwinding, TerminateWhileUnwindingKeepsItsCodeForAfterTheFirstExit) {
  Platform& dos = start();
  try {
    EndsTheProcessWhenDestroyed ends{dos};
    throw ProcessExit{3};
  } catch (const ProcessExit& first) {
    EXPECT_EQ(first.code, 3);
  }
  try {
    dos.getVerify();
    ADD_FAILURE() << "the kept exit was not thrown";
  } catch (const ProcessExit& kept) {
    EXPECT_EQ(kept.code, 7);
  }
}

TEST_F(ExitWhileUnwinding, TerminateOutsideAnUnwindingEndsTheProcessAtOnce) {
  Platform& dos = start();
  try {
    dos.terminate(5);
    ADD_FAILURE() << "terminate returned";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 5);
  }
}

}  // namespace
}  // namespace zebsh::platform::testing
