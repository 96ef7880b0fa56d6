// A local process that swaps a directory of the drive with links to a directory outside it, over
// and over, while names in it are made and removed: every call either fails or acts inside the
// drive, so nothing outside is ever made, changed or removed: with the kernel resolving paths
// beneath the root, and with the walk that serves where it cannot.
#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "platform/dos/beneath.h"
#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

class SwapRaceTest : public PlatformTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { setKernelResolution(GetParam()); }
  void TearDown() override { setKernelResolution(true); }

  SwapRaceTest() {
    outside_ = root_ / "outside";
    fs::create_directories(c_ / "sub");
    for (int i = 0; i < rounds; ++i) {
      write(outside_ / ("v" + std::to_string(i) + ".txt"), "keep");
      write(c_ / "sub" / ("v" + std::to_string(i) + ".txt"), "x");
    }
    // Both kinds of link out: one by absolute path, one climbing out by "..".
    fs::create_directory_symlink(outside_, c_ / "absolute");
    fs::create_directory_symlink("../outside", c_ / "relative");
    before_ = namesIn(outside_);
  }

  // Exchanges SUB with each link in turn and back, atomically, until told to stop. The real
  // directory always stays inside the drive, under one name or another.
  void swapUntilStopped() {
    const std::string sub = (c_ / "sub").string();
    for (unsigned turn = 0; !stop_.load(); ++turn) {
      const std::string link = (c_ / (turn % 4 < 2 ? "absolute" : "relative")).string();
      renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    }
  }

  static constexpr int rounds = 2000;
  fs::path outside_;
  std::set<std::string> before_;
  std::atomic<bool> stop_{false};
};

TEST_P(SwapRaceTest, NothingOutsideIsMadeOrRemoved) {
  p();
  int made = 0, removed = 0;
  std::thread swapper([this] { swapUntilStopped(); });
  for (int i = 0; i < rounds; ++i) {
    const std::string created = "sub\\r" + std::to_string(i) + ".txt";
    const int16_t handle = p().createFile(created.c_str(), 0);
    if (handle >= 0) {
      ++made;
      p().writeFile(static_cast<uint16_t>(handle), "new", 3);
      p().closeFile(static_cast<uint16_t>(handle));
    }
    const std::string deleted = "sub\\v" + std::to_string(i) + ".txt";
    removed += p().deleteFile(deleted.c_str()) == 0 ? 1 : 0;
    if (i % 4 != 0) continue;  // the rarer calls, less often: the test stays quick
    const std::string directory = "sub\\d" + std::to_string(i);
    if (p().makeDirectory(directory.c_str()) == 0) p().removeDirectory(directory.c_str());
    p().renameFile(created.c_str(), ("sub\\n" + std::to_string(i) + ".txt").c_str());
    p().fileAttributes(("sub\\n" + std::to_string(i) + ".txt").c_str(), 1, 0x01);
  }
  stop_ = true;
  swapper.join();
  EXPECT_EQ(namesIn(outside_), before_);
  for (const auto& name : before_) {
    EXPECT_EQ(read(outside_ / name), "keep") << name;
    EXPECT_EQ(fs::status(outside_ / name).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  }
  // The calls did run inside the drive while it was swapped: the race was real, not lost.
  EXPECT_GT(made, 0);
  EXPECT_GT(removed, 0);
}

// A file of the root itself, exchanged over and over with a link to a file outside: its
// attributes, set and read the whole time, never reach the file outside.
TEST_P(SwapRaceTest, AttributesOfARootEntryNeverReachALinkSwappedIn) {
  p();
  const fs::path secret = outside_ / "v0.txt";
  write(c_ / "entry.txt", "mine");
  fs::create_symlink(secret, c_ / "swap.txt");
  std::thread swapper([this] {
    const std::string entry = (c_ / "entry.txt").string(), link = (c_ / "swap.txt").string();
    while (!stop_.load()) renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
  });
  int set = 0;
  for (int i = 0; i < rounds; ++i) {
    set += p().fileAttributes("entry.txt", 1, (i % 2) ? 0x03 : 0x04) == 0 ? 1 : 0;
    p().fileAttributes("entry.txt", 0, 0);
  }
  stop_ = true;
  swapper.join();
  EXPECT_EQ(read(secret), "keep");
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  char value[8];
  EXPECT_LT(getxattr(secret.c_str(), "user.DOSATTRIB", value, sizeof value), 0);
  EXPECT_GT(set, 0) << "the race was real, not lost";
}

INSTANTIATE_TEST_SUITE_P(Resolution, SwapRaceTest, ::testing::Values(true, false),
                         [](const auto& tested) { return tested.param ? "Kernel" : "Walk"; });

}  // namespace
}  // namespace zebsh::platform::testing
