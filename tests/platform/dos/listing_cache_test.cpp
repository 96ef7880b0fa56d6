// Kept directory listings: whatever changes a directory, the shell itself or another program,
// and however soon after the shell's own change, the next lookup sees it; case twins resolve as
// in a listing read afresh; listings already handed out stay as they were. Every case runs on a
// directory kept by its time stamp alone and on one watched for the kernel's notices.
#include <chrono>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

class ListingCacheTest : public PlatformTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { prepare(c_); }
  // The case ran on the kind of listing it was meant for.
  void TearDown() override { EXPECT_EQ(listingWatched(key(c_)), GetParam()); }

  // The drive's root as the platform keeps it: every link resolved.
  std::string root() { return fs::canonical(c_).string(); }
  std::string key(const fs::path& directory) { return fs::weakly_canonical(directory).string(); }
  VisibleEntries listing(const fs::path& directory) {
    return visibleEntries(key(directory), {root(), root()});
  }
  std::vector<std::string> dosNames(const fs::path& directory) {
    const VisibleEntries entries = listing(directory);
    std::vector<std::string> names;
    for (const HostEntry& e : *entries) names.push_back(e.dosName);
    return names;
  }
  std::string hostNameOf(const std::string& dosName) {
    const auto entry = findEntry(root(), {root(), root()}, dosName);
    return entry ? entry->hostName : "<none>";
  }

  // An empty directory, watched when the case asks for it: its listing has been read afresh,
  // full of entries, until watching it pays.
  void prepare(const fs::path& directory) {
    fs::create_directories(directory);
    if (!GetParam()) return;
    for (int n = 0; n < 2000; ++n) write(directory / ("w" + std::to_string(n)), "");
    for (int hours = 1; !listingWatched(key(directory)) && hours < 1000; ++hours) {
      // A new time stamp with no change of entries: the listing is read afresh.
      fs::last_write_time(directory, fs::file_time_type::clock::now() - std::chrono::hours(hours));
      listing(directory);
    }
    ASSERT_TRUE(listingWatched(key(directory)));
    for (int n = 0; n < 2000; ++n) fs::remove(directory / ("w" + std::to_string(n)));
    ASSERT_EQ(dosNames(directory), (Names{}));
  }

  using Names = std::vector<std::string>;
};

INSTANTIATE_TEST_SUITE_P(KeptBy, ListingCacheTest, ::testing::Values(false, true),
                         [](const auto& kept) { return kept.param ? "Notices" : "TimeStamp"; });

// Each change by another program follows one of the shell's own within the same clock tick,
// where the directory's time stamp alone could not tell the two apart.
TEST_P(ListingCacheTest, ChangesRightAfterOurOwnAreSeen) {
  dosWrite("a.txt", "a");
  write(c_ / "b.txt", "b");
  EXPECT_EQ(dosNames(c_), (Names{"A.TXT", "B.TXT"})) << "created by another program";
  dosWrite("c.txt", "c");
  fs::remove(c_ / "b.txt");
  EXPECT_EQ(dosNames(c_), (Names{"A.TXT", "C.TXT"})) << "deleted by another program";
  ASSERT_EQ(p().deleteFile("a.txt"), 0);
  fs::rename(c_ / "c.txt", c_ / "d.txt");
  EXPECT_EQ(dosNames(c_), (Names{"D.TXT"})) << "renamed by another program";
  ASSERT_EQ(p().renameFile("d.txt", "e.txt"), 0);
  EXPECT_EQ(dosNames(c_), (Names{"E.TXT"}));
  EXPECT_EQ(dosRead("e.txt"), "c");
  EXPECT_EQ(p().openFile("d.txt", 0), fail(errorFileNotFound));
}

TEST_P(ListingCacheTest, CaseTwinsResolveAsInAFreshListing) {
  write(c_ / "twin.txt", "lower");
  EXPECT_EQ(hostNameOf("TWIN.TXT"), "twin.txt");
  write(c_ / "Twin.txt", "mixed");
  EXPECT_EQ(hostNameOf("TWIN.TXT"), "Twin.txt") << "the first in byte order answers";
  EXPECT_EQ(dosRead("twin.txt"), "mixed");
  dosWrite("TWIN.TXT", "through dos");
  EXPECT_EQ(read(c_ / "Twin.txt"), "through dos") << "a create reaches the twin that answers";
  EXPECT_EQ(read(c_ / "twin.txt"), "lower");
  ASSERT_EQ(p().deleteFile("twin.txt"), 0);
  EXPECT_FALSE(fs::exists(c_ / "Twin.txt"));
  EXPECT_EQ(hostNameOf("TWIN.TXT"), "twin.txt") << "the other twin answers once the first is gone";
  EXPECT_EQ(dosNames(c_), (Names{"TWIN.TXT"}));
  fs::remove(c_ / "twin.txt");
  EXPECT_EQ(hostNameOf("TWIN.TXT"), "<none>");
}

TEST_P(ListingCacheTest, LinksMadeLaterAreCheckedLikeAnyOther) {
  write(c_ / "plain.txt", "p");
  EXPECT_EQ(dosNames(c_), (Names{"PLAIN.TXT"}));
  const fs::path outside = root_ / "outside";
  write(outside / "secret.txt", "s");
  fs::create_symlink(outside / "secret.txt", c_ / "out.txt");
  fs::create_symlink(c_ / "plain.txt", c_ / "in.txt");
  EXPECT_EQ(dosNames(c_), (Names{"IN.TXT", "PLAIN.TXT"})) << "a link out of the drive stays unseen";
  fs::remove(c_ / "in.txt");
  fs::remove(c_ / "out.txt");
  EXPECT_EQ(dosNames(c_), (Names{"PLAIN.TXT"}));
  write(c_ / "later.txt", "l");
  EXPECT_EQ(dosNames(c_), (Names{"LATER.TXT", "PLAIN.TXT"})) << "without links the list is kept again";
}

// The shell's own creation is taken from its notice without a look; another program's change
// of that name right after it is looked at all the same.
TEST_P(ListingCacheTest, AFileMadeHereAndReplacedAtOnceIsLookedAt) {
  const fs::path outside = root_ / "outside";
  write(outside / "secret.txt", "s");
  const int16_t h = p().createFile("made.txt", 0);
  ASSERT_GE(h, 0);
  ASSERT_EQ(p().closeFile(h), 0);
  fs::remove(c_ / "made.txt");
  fs::create_symlink(outside / "secret.txt", c_ / "made.txt");
  EXPECT_EQ(dosNames(c_), (Names{})) << "a link out of the drive in place of the file made";
  fs::remove(c_ / "made.txt");
  dosWrite("made.txt", "m");
  EXPECT_EQ(dosNames(c_), (Names{"MADE.TXT"}));
  EXPECT_EQ(dosRead("made.txt"), "m");
}

TEST_P(ListingCacheTest, ADirectoryPutInPlaceOfAnotherIsReadAfresh) {
  prepare(c_ / "sub");
  write(c_ / "sub" / "old.txt", "o");
  EXPECT_EQ(dosNames(c_ / "sub"), (Names{"OLD.TXT"}));
  fs::rename(c_ / "sub", c_ / "gone");
  write(c_ / "sub" / "new.txt", "n");
  EXPECT_EQ(dosNames(c_ / "sub"), (Names{"NEW.TXT"}));
  // Removed and made again before any look: the file system may give the new directory the
  // old one's number, and it is read all the same.
  fs::remove_all(c_ / "sub");
  write(c_ / "sub" / "again.txt", "a");
  EXPECT_EQ(dosNames(c_ / "sub"), (Names{"AGAIN.TXT"}));
  fs::remove_all(c_ / "sub");
  EXPECT_EQ(dosNames(c_ / "sub"), (Names{}));
  EXPECT_EQ(dosNames(c_ / "gone"), (Names{"OLD.TXT"}));
}

TEST_P(ListingCacheTest, AListHandedOutKeepsWhatItShowed) {
  write(c_ / "a.txt", "a");
  write(c_ / "c.txt", "c");
  const VisibleEntries before = listing(c_);
  dosWrite("b.txt", "b");
  fs::remove(c_ / "c.txt");
  EXPECT_EQ(dosNames(c_), (Names{"A.TXT", "B.TXT"}));
  ASSERT_EQ(before->size(), 2u);
  EXPECT_EQ(before->back().dosName, "C.TXT");
}

// A burst of changes by another program, more than are worth applying one by one (each burst
// over 64), in a directory not yet read often enough to be watched (under 256 entries in all).
TEST_P(ListingCacheTest, ManyChangesAtOnceAreAllSeen) {
  write(c_ / "keep.txt", "k");
  EXPECT_EQ(dosNames(c_), (Names{"KEEP.TXT"}));
  for (int n = 0; n < 100; ++n) write(c_ / ("f" + std::to_string(n) + ".txt"), "f");
  fs::remove(c_ / "keep.txt");
  const Names seen = dosNames(c_);
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(seen.front(), "F0.TXT");
  // Seven of every ten go: F0 among them, F1 kept.
  for (int n = 0; n < 100; ++n) {
    if (n % 10 != 1 && n % 10 != 2 && n % 10 != 9) fs::remove(c_ / ("f" + std::to_string(n) + ".txt"));
  }
  EXPECT_EQ(dosNames(c_).size(), 30u);
  EXPECT_EQ(hostNameOf("F0.TXT"), "<none>");
  EXPECT_EQ(hostNameOf("F1.TXT"), "f1.txt");
}

}  // namespace
}  // namespace zebsh::platform::testing
