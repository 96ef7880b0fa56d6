// Kept root descriptors: reused while the directory at the root's path is the one they hold, and
// never once another directory, or a link, has taken its place.
#include "platform/dos/root_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/dos/host_directory.h"
#include "support/temp_directory.h"

namespace zebsh::platform {
namespace {

namespace fs = std::filesystem;

class RootHandlesTest : public ::testing::Test {
 protected:
  RootHandlesTest() : made_(zebsh::testing::makeTemporaryDirectory("zebsh-roots")) {
    base_ = *realPath(made_.string());
    root_ = base_ + "/root";
    fs::create_directory(root_);
    fs::create_directory(base_ + "/other");
  }
  ~RootHandlesTest() override { zebsh::testing::removeTree(made_); }

  // The inode of the directory a descriptor holds.
  static ino_t inodeOf(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
  }
  static ino_t inodeOfPath(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  fs::path made_;
  std::string base_, root_;
};

TEST_F(RootHandlesTest, TheKeptDescriptorServesWhileTheRootStays) {
  const int first = rootDescriptor(root_);
  ASSERT_GE(first, 0);
  EXPECT_EQ(inodeOf(first), inodeOfPath(root_));
  EXPECT_EQ(rootDescriptor(root_), first);
  EXPECT_TRUE(lookAtRoot(root_));
  EXPECT_EQ(rootDescriptor(root_), first) << "after a look";
}

TEST_F(RootHandlesTest, AnotherDirectoryInTheRootsPlaceIsOpenedAfresh) {
  ASSERT_GE(rootDescriptor(root_), 0);
  // Swapped, not removed: the kept directory lives on under another name.
  ASSERT_EQ(renameat2(AT_FDCWD, root_.c_str(), AT_FDCWD, (base_ + "/other").c_str(), RENAME_EXCHANGE), 0);
  const int now = rootDescriptor(root_);
  ASSERT_GE(now, 0);
  EXPECT_EQ(inodeOf(now), inodeOfPath(root_));
}

TEST_F(RootHandlesTest, ALookThatFindsAnotherDirectoryIsNoCheckForTheKeptOne) {
  ASSERT_GE(rootDescriptor(root_), 0);
  ASSERT_EQ(renameat2(AT_FDCWD, root_.c_str(), AT_FDCWD, (base_ + "/other").c_str(), RENAME_EXCHANGE), 0);
  EXPECT_TRUE(lookAtRoot(root_));
  const int now = rootDescriptor(root_);
  ASSERT_GE(now, 0);
  EXPECT_EQ(inodeOf(now), inodeOfPath(root_));
}

TEST_F(RootHandlesTest, ALookServesOneUseOnly) {
  ASSERT_GE(rootDescriptor(root_), 0);
  EXPECT_TRUE(lookAtRoot(root_));
  ASSERT_GE(rootDescriptor(root_), 0);
  // The root changes after the look was used: the next use must see it.
  ASSERT_EQ(renameat2(AT_FDCWD, root_.c_str(), AT_FDCWD, (base_ + "/other").c_str(), RENAME_EXCHANGE), 0);
  EXPECT_EQ(inodeOf(rootDescriptor(root_)), inodeOfPath(root_));
}

TEST_F(RootHandlesTest, ARootReplacedByALinkHasNoDescriptor) {
  ASSERT_GE(rootDescriptor(root_), 0);
  fs::rename(root_, base_ + "/moved");
  fs::create_directory_symlink(base_ + "/moved", root_);
  EXPECT_FALSE(lookAtRoot(root_));
  errno = 0;
  EXPECT_EQ(rootDescriptor(root_), -1);
  EXPECT_EQ(errno, ENOTDIR);
  fs::remove(root_);
  EXPECT_FALSE(lookAtRoot(root_));
  EXPECT_EQ(rootDescriptor(root_), -1) << "nor a root that is gone";
}

}  // namespace
}  // namespace zebsh::platform
