// The work memory's budget: the Arena and the modelled stack share 2,560 bytes and keep 256
// apart, so how deep batch levels can nest follows from that arithmetic alone.
#include "shell/arena.h"

#include <gtest/gtest.h>

#include <cstring>

#include "shell/recovery.h"

namespace zebsh {
namespace {

constexpr uint16_t usable = workRegionSize - arenaStackGuard;  // 2,304 bytes with an idle stack

uint16_t exhaustionCode(void (*action)()) {
  try {
    action();
  } catch (const RecoveryExit& exit) {
    return exit.code;
  }
  return 0;
}

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override { resetArena(); }
  void TearDown() override { resetArena(); }
};

TEST_F(ArenaTest, AllocatesExactlyUpToTheGuardAndThenRaisesCodeThree) {
  const ArenaMark floor = arenaMark();
  arenaAlloc(usable);
  EXPECT_EQ(arenaMark(), floor + usable);
  EXPECT_EQ(exhaustionCode([] { arenaAlloc(1); }), MemoryExhausted);
  EXPECT_EQ(arenaMark(), floor + usable) << "a refused allocation leaves the top alone";
}

TEST_F(ArenaTest, NestingDepthFollowsFromTheBudget) {
  // Levels of 120 bytes: 2,304 / 120 = 19 fit, the twentieth exhausts the memory.
  int levels = 0;
  const uint16_t code = [&] {
    try {
      for (;;) {
        arenaAlloc(120);
        ++levels;
      }
    } catch (const RecoveryExit& exit) {
      return exit.code;
    }
  }();
  EXPECT_EQ(code, MemoryExhausted);
  EXPECT_EQ(levels, 19);
}

TEST_F(ArenaTest, ReleaseGoesBackToTheMarkOrToTheFloor) {
  const ArenaMark floor = arenaMark();
  arenaAlloc(10);
  const ArenaMark mark = arenaMark();
  arenaAlloc(500);
  arenaRelease(mark);
  EXPECT_EQ(arenaMark(), mark);
  arenaRelease(0);  // below the floor
  EXPECT_EQ(arenaMark(), floor);
  arenaAlloc(usable);  // everything is free again
}

TEST_F(ArenaTest, StackBuffersShrinkTheBudgetByTheirEvenSize) {
  {
    StackBuffer buffer(101);
    EXPECT_EQ(buffer.size(), 102);
    EXPECT_EQ(exhaustionCode([] { arenaAlloc(usable - 101); }), MemoryExhausted);
    arenaAlloc(usable - 102);
    arenaRelease(0);
  }
  arenaAlloc(usable);  // the buffer's bytes came back when it went out of scope
}

TEST_F(ArenaTest, StackBufferRefusedWhenItWouldComeWithinTheGuardOfTheTop) {
  arenaAlloc(2000);
  { StackBuffer fits(2560 - 256 - 2000); }
  EXPECT_EQ(exhaustionCode([] { StackBuffer tooBig(2560 - 256 - 2000 + 1); }), MemoryExhausted);
  EXPECT_EQ(exhaustionCode([] { StackBuffer huge(0xFFFF); }), MemoryExhausted);
}

TEST_F(ArenaTest, SixteenBitOverflowOfTheTopIsExhaustion) {
  EXPECT_EQ(exhaustionCode([] { arenaAlloc(0xFFFF); }), MemoryExhausted);
}

TEST_F(ArenaTest, AbandonedFramesGiveTheirStackBytesBack) {
  EXPECT_EQ(exhaustionCode([] {
              StackBuffer outer(1000);
              StackBuffer inner(1000);
              raiseRecovery(Abort);
            }),
            Abort);
  arenaAlloc(usable);
}

TEST_F(ArenaTest, ScratchStringsEndBeforeTheStackBuffers) {
  arenaAlloc(100);
  StackBuffer buffer(64);
  std::memset(buffer.data(), 'S', buffer.size());
  EXPECT_GE(arenaScratchAvailable(), arenaStackGuard);
  EXPECT_EQ(arenaScratch() + arenaScratchAvailable(), buffer.data());
  std::memset(arenaScratch(), 'x', arenaScratchAvailable());
  for (uint16_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer.data()[i], 'S');
}

}  // namespace
}  // namespace zebsh
