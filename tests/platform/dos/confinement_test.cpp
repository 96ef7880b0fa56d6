// No DOS path, chain of "..", or link on the host reaches outside a drive's directory.
#include <sys/xattr.h>

#include <cstring>

#include "host/host.h"
#include "platform/dos/beneath.h"
#include "platform/dos/dos_errors.h"
#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

// Sets up a drive directory with a sibling, outside_, that no DOS call may reach. The links come
// in two kinds: outdir, outfile.txt and dangling.txt lead out of the drive, while indir and
// infile.txt stay in it. The tests then check both the DOS error and the state of the host files,
// since a refused call could still have left something behind.
class ConfinementTest : public PlatformTest {
 protected:
  ConfinementTest() {
    outside_ = root_ / "outside";
    write(outside_ / "secret.txt", "secret");
    write(c_ / "sub" / "inner.txt", "inner");
    fs::create_directory_symlink(outside_, c_ / "outdir");
    fs::create_symlink(outside_ / "secret.txt", c_ / "outfile.txt");
    fs::create_symlink(root_ / "nowhere", c_ / "dangling.txt");
    fs::create_directory_symlink(c_ / "sub", c_ / "indir");
    fs::create_symlink(c_ / "sub" / "inner.txt", c_ / "infile.txt");
  }
  fs::path outside_;
};

// A ".." at the root is dropped, so "..\outside\secret.txt" is looked for as "\outside\secret.txt"
// inside the drive, where there is no such directory.
TEST_F(ConfinementTest, DotDotAtTheRootStaysAtTheRoot) {
  for (const char* path :
       {"..\\outside\\secret.txt", "\\..\\..\\outside\\secret.txt", "/../outside/secret.txt",
        "sub\\..\\..\\outside\\secret.txt", "C:..\\..\\..\\..\\outside\\secret.txt"}) {
    EXPECT_LT(p().openFile(path, 0), 0) << path;
  }
  EXPECT_EQ(dosRead("\\..\\..\\sub\\inner.txt"), "inner")
      << "the climb ends at the root and goes on from there";
  EXPECT_EQ(p().changeDirectory("\\..\\.."), 0);
  char current[64];
  EXPECT_EQ(p().currentDirectory(0, current), 0);
  // The root is reported as an empty string, as the text carries neither drive nor leading
  // separator.
  EXPECT_STREQ(current, "");
  EXPECT_LT(p().createFile("..\\outside\\new.txt", 0), 0);
  EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
}

TEST_F(ConfinementTest, LinksLeavingTheDriveAreAbsent) {
  // The error tells where the hidden link stood: as the last name it is a missing file, as a
  // directory on the way it is a missing path.
  EXPECT_EQ(p().openFile("outfile.txt", 0), fail(errorFileNotFound));
  EXPECT_EQ(p().openFile("outdir\\secret.txt", 0), fail(errorPathNotFound));
  EXPECT_EQ(p().changeDirectory("outdir"), fail(errorPathNotFound));
  EXPECT_EQ(p().openFile("dangling.txt", 0), fail(errorFileNotFound));
  EXPECT_EQ(p().fileAttributes("outfile.txt", 0, 0), fail(errorFileNotFound));
  EXPECT_EQ(p().deleteFile("outfile.txt"), fail(errorFileNotFound));
  EXPECT_EQ(p().renameFile("outfile.txt", "mine.txt"), fail(errorFileNotFound));
  // Creating under the name of an invisible link must not write through it.
  EXPECT_EQ(p().createFile("outfile.txt", 0), fail(errorAccessDenied));
  EXPECT_EQ(p().createFile("dangling.txt", 0), fail(errorAccessDenied));
  // Opening a dangling link for creation on the host would normally make its target, so the
  // target's absence shows that the link was not followed.
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  EXPECT_EQ(read(outside_ / "secret.txt"), "secret");
  EXPECT_EQ(p().makeDirectory("outdir"), fail(errorAccessDenied));
  dosWrite("other.txt", "x");
  EXPECT_EQ(p().renameFile("other.txt", "outfile.txt"), fail(errorAccessDenied)) << "never replaces the link";
  EXPECT_TRUE(fs::is_symlink(c_ / "outfile.txt"));
}

TEST_F(ConfinementTest, SearchesDoNotShowLinksLeavingTheDrive) {
  uint8_t record[host::searchRecordSize];
  p().setTransferAddress(record);
  std::vector<std::string> names;
  // 0x16 adds hidden (0x02), system (0x04) and directory (0x10) entries to the search; without the
  // directory bit INDIR and SUB would not be expected.
  for (int16_t r = p().findFirst("*.*", 0x16); r == 0; r = p().findNext()) {
    // The name starts at byte 30 of the search record. It is copied out at once because the next
    // find writes to the same record.
    names.emplace_back(reinterpret_cast<const char*>(record + 30));
  }
  // OUTDIR, OUTFILE.TXT and DANGLING.TXT are left out, while links that stay in the drive are
  // listed like ordinary entries.
  EXPECT_EQ(names, (std::vector<std::string>{"INDIR", "INFILE.TXT", "SUB"}));
}

TEST_F(ConfinementTest, LinksInsideTheDriveWork) {
  EXPECT_EQ(dosRead("infile.txt"), "inner");
  EXPECT_EQ(dosRead("indir\\inner.txt"), "inner");
  EXPECT_EQ(p().changeDirectory("indir"), 0);
  EXPECT_EQ(dosRead("..\\sub\\inner.txt"), "inner");
  EXPECT_EQ(p().deleteFile("\\infile.txt"), 0);
  EXPECT_FALSE(fs::exists(c_ / "infile.txt"));
  EXPECT_TRUE(fs::exists(c_ / "sub" / "inner.txt")) << "the link went, not its target";
}

// The directory is swapped for a link after it became current. A check made only in
// changeDirectory would miss this, so the later calls must resolve the current directory again.
TEST_F(ConfinementTest, ALinkedCurrentDirectoryThatTurnsHostileIsRefused) {
  fs::create_directory(c_ / "moving");
  ASSERT_EQ(p().changeDirectory("moving"), 0);
  fs::remove(c_ / "moving");
  fs::create_directory_symlink(outside_, c_ / "moving");
  EXPECT_EQ(p().openFile("secret.txt", 0), fail(errorPathNotFound));
  EXPECT_LT(p().createFile("planted.txt", 0), 0);
  EXPECT_FALSE(fs::exists(outside_ / "planted.txt"));
}

TEST_F(ConfinementTest, DriveAssignmentStaysInsideTheServingDrive) {
  // "x:=" with a path makes X stand for that directory, and "x:=" with nothing after it takes the
  // assignment back.
  EXPECT_EQ(p().changeDirectory("x:=c:\\sub"), 0);
  // Drives count from 0 here, so 23 is X and 2 is C. Once the assignment is gone, X serves itself
  // again.
  EXPECT_EQ(p().servingDrive(23), 2);
  EXPECT_EQ(dosRead("x:inner.txt"), "inner");
  // The ".." stops at X's root, which is C:\SUB, so outdir is looked for in there and not in the
  // root of C.
  EXPECT_EQ(p().openFile("x:..\\outdir\\secret.txt", 0), fail(errorPathNotFound));
  EXPECT_EQ(p().openFile("x:\\..\\other.txt", 0), fail(errorFileNotFound)) << "X's root is C:\\SUB";
  char name[128];
  EXPECT_EQ(p().trueName("x:\\Inner.Txt", name), 0);
  // The canonical name is given on the serving drive, not on X.
  EXPECT_STREQ(name, "C:\\SUB\\INNER.TXT");
  EXPECT_EQ(p().changeDirectory("x:=c:\\outdir"), fail(errorPathNotFound));
  EXPECT_EQ(p().changeDirectory("x:="), 0);
  EXPECT_EQ(p().openFile("x:inner.txt", 0), fail(errorInvalidDrive));
  EXPECT_EQ(p().servingDrive(23), 23);
}

TEST_F(ConfinementTest, AnAssignedDirectoryReplacedByALinkLeadsNowhere) {
  fs::create_directory(c_ / "moving");
  ASSERT_EQ(p().changeDirectory("x:=c:\\moving"), 0);
  fs::remove(c_ / "moving");
  fs::create_directory_symlink(outside_, c_ / "moving");
  EXPECT_LT(p().createFile("x:planted.txt", 0), 0);
  EXPECT_LT(p().makeDirectory("x:planted"), 0);
  EXPECT_EQ(p().openFile("x:secret.txt", 0), fail(errorPathNotFound));
  uint8_t record[host::searchRecordSize];
  p().setTransferAddress(record);
  EXPECT_EQ(p().findFirst("x:*.*", 0x16), fail(errorPathNotFound)) << "nothing outside is listed";
  // The count of 1 is secret.txt alone, so neither the file nor the directory was planted.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
}

TEST_F(ConfinementTest, ASearchedDirectoryReplacedByALinkEndsTheSearch) {
  write(c_ / "moving" / "a.txt", "a");
  write(c_ / "moving" / "b.txt", "b");
  uint8_t record[host::searchRecordSize];
  p().setTransferAddress(record);
  // The search is begun while the directory is real, and b.txt is still to come when the directory
  // is replaced. The next find must end the search rather than go on through the link.
  ASSERT_EQ(p().findFirst("moving\\*.*", 0), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 30), "A.TXT");
  fs::remove_all(c_ / "moving");
  fs::create_directory_symlink(outside_, c_ / "moving");
  EXPECT_EQ(p().findNext(), fail(errorNoMoreFiles)) << reinterpret_cast<const char*>(record + 30);
}

// The walk a component at a time, as kernels without openat2 take it: relative links that stay
// inside lead where they point, those that climb out are no entries, for every kind of call.
// An entry of the root is reached through the root itself, a link there through its target.
TEST_F(ConfinementTest, AttributesThroughALinkInTheRootReachItsTargetInside) {
  // 0x03 is read-only plus hidden. It is set through the link and read back under both names; on
  // the host the read-only part shows as the target's lost write permission.
  EXPECT_EQ(p().fileAttributes("infile.txt", 1, 0x03), 0);
  EXPECT_EQ(p().fileAttributes("sub\\inner.txt", 0, 0), 0x03);
  EXPECT_EQ(p().fileAttributes("infile.txt", 0, 0), 0x03);
  EXPECT_EQ(fs::status(c_ / "sub" / "inner.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(p().fileAttributes("outfile.txt", 1, 0x03), fail(errorFileNotFound));
  EXPECT_NE(fs::status(outside_ / "secret.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  char value[8];
  // The target outside must gain no stored DOS attributes either, which a look at its permissions
  // alone would not reveal.
  EXPECT_LT(getxattr((outside_ / "secret.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
}

// Repeats the link checks with kernel resolution switched off. The switch is not part of the
// fixture and outlives it, so the destructor must turn it on again or later tests would run with
// the walk too.
class WalkConfinementTest : public ConfinementTest {
 protected:
  WalkConfinementTest() {
    fs::create_symlink("sub/inner.txt", c_ / "relfile.txt");
    // From sub, this target climbs to the drive's root and comes back down, so it stays inside.
    // The target "../../outside" climbs one level further and leaves the drive.
    fs::create_symlink("../sub/inner.txt", c_ / "sub" / "back.txt");
    fs::create_symlink("../outside/secret.txt", c_ / "relout.txt");
    fs::create_directory_symlink("../../outside", c_ / "sub" / "climb");
    setKernelResolution(false);
  }
  ~WalkConfinementTest() override { setKernelResolution(true); }
};

TEST_F(WalkConfinementTest, RelativeLinksLeadInsideOrNowhere) {
  EXPECT_EQ(dosRead("relfile.txt"), "inner");
  EXPECT_EQ(dosRead("sub\\back.txt"), "inner");
  EXPECT_EQ(dosRead("indir\\back.txt"), "inner") << "a relative link reached through a link";
  EXPECT_EQ(p().fileAttributes("sub\\back.txt", 1, 0x01), 0);
  EXPECT_EQ(fs::status(c_ / "sub" / "inner.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(p().openFile("relout.txt", 0), fail(errorFileNotFound));
  EXPECT_EQ(p().openFile("sub\\climb\\secret.txt", 0), fail(errorPathNotFound));
  EXPECT_LT(p().createFile("sub\\climb\\planted.txt", 0), 0);
  EXPECT_EQ(p().createFile("relout.txt", 0), fail(errorAccessDenied));
  EXPECT_EQ(read(outside_ / "secret.txt"), "secret");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
}

// An assigned drive sees a link only where it leads inside the assigned directory, wherever else
// in the serving drive it may lead.
TEST_F(ConfinementTest, AnAssignedDriveShowsOnlyLinksThatStayInItsDirectory) {
  // Two links in sub lead to inner.txt beside them and two lead up to C:\OTHER.TXT. All four stay
  // on C, so C lists them all, but the last two leave X's root and X hides them.
  write(c_ / "other.txt", "other");
  fs::create_symlink(c_ / "sub" / "inner.txt", c_ / "sub" / "abs.txt");
  fs::create_symlink("inner.txt", c_ / "sub" / "rel.txt");
  fs::create_symlink(c_ / "other.txt", c_ / "sub" / "absup.txt");
  fs::create_symlink("../other.txt", c_ / "sub" / "relup.txt");
  ASSERT_EQ(p().changeDirectory("x:=c:\\sub"), 0);
  uint8_t record[host::searchRecordSize];
  p().setTransferAddress(record);
  std::vector<std::string> onX, onC;
  for (int16_t r = p().findFirst("x:*.*", 0); r == 0; r = p().findNext())
    onX.emplace_back(reinterpret_cast<const char*>(record + 30));
  for (int16_t r = p().findFirst("c:sub\\*.*", 0); r == 0; r = p().findNext())
    onC.emplace_back(reinterpret_cast<const char*>(record + 30));
  EXPECT_EQ(onX, (std::vector<std::string>{"ABS.TXT", "INNER.TXT", "REL.TXT"}));
  EXPECT_EQ(onC, (std::vector<std::string>{"ABS.TXT", "ABSUP.TXT", "INNER.TXT", "REL.TXT", "RELUP.TXT"}));
  EXPECT_EQ(p().openFile("x:relup.txt", 0), fail(errorFileNotFound));
  EXPECT_EQ(dosRead("c:sub\\relup.txt"), "other");
}

}  // namespace
}  // namespace zebsh::platform::testing
