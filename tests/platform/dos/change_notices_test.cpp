// The retirement of watches handed to a child at the end of the process: the child keeps the
// descriptors of the notices that hold watches (the listings' and each watched image's) and
// nothing else, so no lock, image or output of the process stays in use once the process has
// gone; without a watch no child is made.
#include "platform/dos/change_notices.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/zeb/image_watch.h"
#include "support/temp_directory.h"

namespace zebsh::platform {
namespace {

namespace fs = std::filesystem;

// The processes whose parent is this one.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == getpid())
        found.push_back(std::stoi(name));
    }
  }
  return found;
}

std::vector<std::string> descriptorsOf(pid_t pid) {
  std::vector<std::string> targets;
  for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd"))
    targets.push_back(fs::read_symlink(entry.path()).string());
  return targets;
}

class ChangeNoticesEnd : public ::testing::Test {
 protected:
  ChangeNoticesEnd() : root_(testing::makeTemporaryDirectory("zebsh-notices")) {
    std::ofstream(root_ / "image").put('x');
  }
  ~ChangeNoticesEnd() override {
    for (pid_t child : children()) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    testing::removeTree(root_);
  }
  // A descriptor holding a lock, as a mounted image or a disk queue does.
  UniqueFd lockedFile() {
    UniqueFd fd(open((root_ / "image").c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_EQ(flock(fd.get(), LOCK_EX | LOCK_NB), 0);
    return fd;
  }
  fs::path root_;
};

TEST_F(ChangeNoticesEnd, ChildKeepsOnlyTheNotices) {
  ASSERT_TRUE(children().empty());
  ChangeNotices notices;
  ASSERT_GE(notices.watch(root_.string()), 0);
  UniqueFd lock = lockedFile();
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  startRetiringWatches();
  // The child alone starts tied to this processor: this process keeps all it had.
  cpu_set_t after;
  ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
  // The platform's end comes between the two: the lock goes with this process's own descriptor,
  // and the child, once it holds nothing else, shares none of it.
  lock = UniqueFd();
  finishRetiringWatches();

  const std::vector<pid_t> made = children();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(descriptorsOf(made.front()), std::vector<std::string>{"anon_inode:inotify"});
  UniqueFd other(open((root_ / "image").c_str(), O_RDWR | O_CLOEXEC));
  EXPECT_EQ(flock(other.get(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(ChangeNoticesEnd, ChildKeepsTheNoticesOfAWatchedImageToo) {
  ChangeNotices notices;
  ASSERT_GE(notices.watch(root_.string()), 0);
  ImageWatch image((root_ / "image").string());
  for (int look = 0; look <= looksBeforeWatching && !image.watching(); ++look) image.prepareLook();
  ASSERT_TRUE(image.watching());
  startRetiringWatches();
  finishRetiringWatches();

  const std::vector<pid_t> made = children();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(descriptorsOf(made.front()),
            (std::vector<std::string>{"anon_inode:inotify", "anon_inode:inotify"}));
}

TEST_F(ChangeNoticesEnd, NoChildWithoutAWatch) {
  ChangeNotices notices;
  startRetiringWatches();
  finishRetiringWatches();
  EXPECT_TRUE(children().empty());
}

TEST_F(ChangeNoticesEnd, NoChildForNoticesThatAreGone) {
  {
    ChangeNotices notices;
    ASSERT_GE(notices.watch(root_.string()), 0);
  }
  startRetiringWatches();
  finishRetiringWatches();
  EXPECT_TRUE(children().empty());
}

}  // namespace
}  // namespace zebsh::platform
