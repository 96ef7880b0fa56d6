// Canonical paths below a canonical directory: the same answers a full resolution gives.
#include "platform/dos/canonical_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/host_directory.h"
#include "support/temp_directory.h"

namespace zebsh::platform {
namespace {

namespace fs = std::filesystem;

TEST(CanonicalPaths, BelowARootEveryPathResolvesAsInFull) {
  const fs::path made = zebsh::testing::makeTemporaryDirectory("zebsh-canonical");
  // The root is resolved first because the functions under test expect a canonical one, and the
  // temporary directory may itself lie behind a link.
  const std::string root = *realPath(made.string());
  fs::create_directories(root + "/sub/deep");
  std::ofstream(root + "/sub/deep/file.txt") << "x";
  std::ofstream(root + "/plain.txt") << "x";
  fs::create_directory_symlink("sub", root + "/linked");
  fs::create_symlink("../plain.txt", root + "/sub/up.txt");
  // This link leads out of the root, and "/" is the expected answer: the function resolves paths
  // and does not confine them.
  fs::create_symlink("/", root + "/sub/away");
  const struct {
    std::string below;
    std::optional<std::string> expected;
  } cases[] = {
      {"", root},
      {"/plain.txt", root + "/plain.txt"},
      {"/sub/deep/file.txt", root + "/sub/deep/file.txt"},
      {"/linked/deep/file.txt", root + "/sub/deep/file.txt"},
      {"/sub/up.txt", root + "/plain.txt"},
      {"/sub/away", "/"},
      {"/missing.txt", std::nullopt},
      {"/sub/missing/file.txt", std::nullopt},
      {"/plain.txt/file.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(realPathBelow(root, root + c.below), c.expected) << c.below;
    // The full resolution is the reference, so a wrong entry in the table cannot hide a difference
    // between the two.
    EXPECT_EQ(realPathBelow(root, root + c.below), realPath(root + c.below)) << c.below;
  }
  // True for a real directory reached without links; a path through a link and a plain file both
  // give false.
  EXPECT_TRUE(canonicalBelow(root, root + "/sub/deep"));
  EXPECT_FALSE(canonicalBelow(root, root + "/linked/deep"));
  EXPECT_FALSE(canonicalBelow(root, root + "/plain.txt"));
  zebsh::testing::removeTree(made);
}

}  // namespace
}  // namespace zebsh::platform
