// The lingering lock against another holder of the same lock file (a second open file, as
// another process would hold it): never free while taken, let go soon once given back, and never
// lost to its helper thread in between.
#include "platform/base/lingering_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/temp_directory.h"

namespace zebsh::platform {
namespace {

class LingeringLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = testing::makeTemporaryDirectory("lingering");
    const std::string file = (directory / "queue").string();
    ours = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    theirs = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(ours, 0);
    ASSERT_GE(theirs, 0);
  }
  void TearDown() override {
    ::close(ours);
    ::close(theirs);
    testing::removeTree(directory);
  }

  // The other holder tries once without waiting; a success is given back at once.
  bool othersCanTake() const {
    if (flock(theirs, LOCK_EX | LOCK_NB) != 0) return false;
    flock(theirs, LOCK_UN);
    return true;
  }

  // Whether the other holder got the lock before the bound; the bound only ends a hang.
  bool othersGetItInTheEnd() const {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!othersCanTake()) {
      if (std::chrono::steady_clock::now() > bound) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

  std::filesystem::path directory;
  int ours = -1;
  int theirs = -1;
};

TEST_F(LingeringLockTest, TakenOrLingeringItIsOursThenTheHelperLetsGo) {
  LingeringLock lock(ours);
  ASSERT_EQ(lock.take(true), 0);
  EXPECT_FALSE(othersCanTake());
  lock.give();
  EXPECT_EQ(lock.take(false), 0) << "taken back while lingering";
  EXPECT_FALSE(othersCanTake());
  lock.give();
  EXPECT_TRUE(othersGetItInTheEnd()) << "the helper lets go of a lock no one takes again";
  ASSERT_EQ(flock(theirs, LOCK_EX), 0);
  EXPECT_EQ(lock.take(false), EWOULDBLOCK) << "another holder has it";
  ASSERT_EQ(flock(theirs, LOCK_UN), 0);
  ASSERT_EQ(lock.take(false), 0);
  lock.give();
  lock.letGo();
  EXPECT_TRUE(othersCanTake()) << "let go at once";
}

// The helper watches the lock from its first give on; a lock taken again and kept through many
// of its periods stays taken.
TEST_F(LingeringLockTest, ALockKeptTakenIsNeverLetGoByTheHelper) {
  LingeringLock lock(ours);
  ASSERT_EQ(lock.take(true), 0);
  lock.give();
  ASSERT_EQ(lock.take(true), 0);
  std::this_thread::sleep_for(4 * LingeringLock::linger);
  EXPECT_FALSE(othersCanTake());
  lock.give();
  EXPECT_TRUE(othersGetItInTheEnd());
}

// Takes and gives with pauses around the helper's period: whenever the lock has been taken, the
// other holder cannot have it, whether the helper let go in between or not.
TEST_F(LingeringLockTest, ATakeRacingTheHelperStillHoldsTheLock) {
  LingeringLock lock(ours);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause(0, 2 * static_cast<int>(LingeringLock::linger.count()) * 1000);
  for (int round = 0; round < 400; ++round) {
    ASSERT_EQ(lock.take(true), 0);
    ASSERT_FALSE(othersCanTake()) << "round " << round;
    lock.give();
    if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
  }
  EXPECT_TRUE(othersGetItInTheEnd());
}

TEST_F(LingeringLockTest, ItsEndLetsGoOfALingeringLock) {
  {
    LingeringLock lock(ours);
    ASSERT_EQ(lock.take(true), 0);
    lock.give();
  }
  EXPECT_TRUE(othersCanTake());
}

}  // namespace
}  // namespace zebsh::platform
