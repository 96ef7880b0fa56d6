// Directory searches: attribute selection, patterns, the label, "." and "..", the record layout
// and several searches at once.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/host.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

class SearchTest : public PlatformTest {
 protected:
  // The record outlives every search of the test: the transfer address stays where it was set.
  std::vector<std::string> names(const char* pattern, uint16_t attributes) {
    p().setTransferAddress(record_);
    std::vector<std::string> found;
    for (int16_t r = p().findFirst(pattern, attributes); r == 0; r = p().findNext()) {
      found.emplace_back(reinterpret_cast<const char*>(record_ + 30));
    }
    return found;
  }
  uint8_t record_[host::searchRecordSize] = {};
  using Names = std::vector<std::string>;
};

TEST_F(SearchTest, AttributesAddHiddenSystemAndDirectories) {
  dosWrite("plain.txt", "1");
  ASSERT_GE(p().createFile("hidden.txt", 0x02), 0);
  ASSERT_GE(p().createFile("system.txt", 0x04), 0);
  ASSERT_GE(p().createFile("ro.txt", 0x01), 0);
  ASSERT_EQ(p().makeDirectory("dir"), 0);
  EXPECT_EQ(names("*.*", 0x00), (Names{"PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(names("*.*", 0x02), (Names{"HIDDEN.TXT", "PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(names("*.*", 0x04), (Names{"PLAIN.TXT", "RO.TXT", "SYSTEM.TXT"}));
  EXPECT_EQ(names("*.*", 0x10), (Names{"DIR", "PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(names("*.*", 0x16), (Names{"DIR", "HIDDEN.TXT", "PLAIN.TXT", "RO.TXT", "SYSTEM.TXT"}));
  EXPECT_EQ(names("*", 0x16), (Names{"DIR"})) << "no extension in the pattern: none in the name";
  EXPECT_EQ(names("?????.*", 0x16), (Names{"DIR", "PLAIN.TXT", "RO.TXT"})) << "\"?\" matches the padding too";
  EXPECT_EQ(p().fileAttributes("hidden.txt", 0, 0), 0x22);
  EXPECT_EQ(p().fileAttributes("ro.txt", 0, 0), 0x21);
  EXPECT_EQ(p().fileAttributes("dir", 0, 0), 0x10);
}

// Listings are kept while a directory is unchanged; whatever changes it afterwards, through DOS
// or behind the shell's back, shows in the next search.
TEST_F(SearchTest, ChangesAfterAKeptListingAreSeen) {
  write(c_ / "one.txt", "1");
  write(c_ / "link.txt", "1");
  // A directory last changed long ago, so its listing is kept.
  fs::last_write_time(c_, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(names("*.*", 0), (Names{"LINK.TXT", "ONE.TXT"}));
  write(c_ / "two.txt", "2");
  EXPECT_EQ(names("*.*", 0), (Names{"LINK.TXT", "ONE.TXT", "TWO.TXT"})) << "a file another program wrote";
  ASSERT_EQ(p().deleteFile("one.txt"), 0);
  EXPECT_EQ(names("*.*", 0), (Names{"LINK.TXT", "TWO.TXT"}));
  // A link whose target moves out of the drive disappears although its directory is unchanged.
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  write(outside / "x.txt", "secret");
  fs::create_directories(c_ / "sub");
  fs::create_directories(c_ / "hop");
  write(c_ / "sub" / "x.txt", "x");
  fs::create_directory_symlink(c_ / "sub", c_ / "hop" / "via");
  fs::remove(c_ / "link.txt");
  fs::create_symlink(c_ / "hop" / "via" / "x.txt", c_ / "link.txt");
  fs::last_write_time(c_, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(names("*.*", 0), (Names{"LINK.TXT", "TWO.TXT"}));
  fs::remove(c_ / "hop" / "via");
  fs::create_directory_symlink(outside, c_ / "hop" / "via");
  EXPECT_EQ(names("*.*", 0), (Names{"TWO.TXT"})) << "the link now leads out of the drive";
}

TEST_F(SearchTest, DotEntriesInSubdirectoriesOnly) {
  ASSERT_EQ(p().makeDirectory("sub"), 0);
  dosWrite("sub\\a.txt", "1");
  EXPECT_EQ(names("sub\\*.*", 0x10), (Names{".", "..", "A.TXT"}));
  EXPECT_EQ(names("sub\\*.*", 0x00), (Names{"A.TXT"}));
  EXPECT_EQ(names("\\*.*", 0x10), (Names{"SUB"}));
  EXPECT_EQ(p().findFirst("sub\\*.bak", 0), fail(errorFileNotFound));
  EXPECT_EQ(p().findFirst("nodir\\*.*", 0), fail(errorPathNotFound));
}

TEST_F(SearchTest, LabelFoundOnlyWithAttributeEightAlone) {
  config.dosDrives.front().label = "Tarvex disk";
  start();
  dosWrite("a.txt", "1");
  uint8_t record[host::searchRecordSize];
  p().setTransferAddress(record);
  ASSERT_EQ(p().findFirst("*.*", 0x08), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 30), "TARVEX D.ISK");
  EXPECT_EQ(record[21], 0x08);
  EXPECT_EQ(host::peekWord(record + 26), 0);
  EXPECT_EQ(names("*.*", 0x18), (Names{"A.TXT"})) << "with other bits the label is not found";
  config.dosDrives.front().label.clear();
  start();
  EXPECT_EQ(p().findFirst("*.*", 0x08), fail(errorFileNotFound));
}

TEST_F(SearchTest, RecordCarriesSizeStampAndName) {
  write(c_ / "Mixed.Txt", std::string(70000, 'x'));
  uint8_t record[host::searchRecordSize];
  std::memset(record, 0xEE, sizeof record);
  p().setTransferAddress(record);
  ASSERT_EQ(p().findFirst("mixed.txt", 0), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 30), "MIXED.TXT");
  EXPECT_EQ(host::peekWord(record + 26) | (host::peekWord(record + 28) << 16), 70000);
  EXPECT_EQ(record[21], 0x20);
  EXPECT_NE(record[2], 1) << "a DOS search leaves byte 2 other than the ZEB layer's 1";
  EXPECT_NE(host::peekWord(record + 24), 0);
  EXPECT_EQ(p().findNext(), fail(errorNoMoreFiles));
}

TEST_F(SearchTest, SeveralSearchesAtOnceAndDeletionSkipsNothing) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) write(c_ / n, n);
  uint8_t first[host::searchRecordSize], second[host::searchRecordSize];
  p().setTransferAddress(first);
  ASSERT_EQ(p().findFirst("*.txt", 0), 0);
  p().setTransferAddress(second);
  ASSERT_EQ(p().findFirst("*.txt", 0), 0);
  ASSERT_EQ(p().findNext(), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(second + 30), "B.TXT");
  p().setTransferAddress(first);
  std::vector<std::string> deleted;
  do {
    const std::string name = reinterpret_cast<const char*>(first + 30);
    deleted.push_back(name);
    EXPECT_EQ(p().deleteFile(name.c_str()), 0);
  } while (p().findNext() == 0);
  EXPECT_EQ(deleted, (Names{"A.TXT", "B.TXT", "C.TXT", "D.TXT"}));
}

// A twin of the searched directory, holding the same names, takes its place through a link: the
// search goes on while its directory stays and ends once the link stands in the way, whether in
// place of the directory itself or of one above it.
TEST_F(SearchTest, ASearchEndsOnceALinkStandsInPlaceOfItsDirectory) {
  for (const char* swapped : {"a/b", "a"}) {
    SCOPED_TRACE(swapped);
    fs::remove_all(c_ / "a");
    fs::remove_all(c_ / "twin");
    for (const fs::path& d : {c_ / "a" / "b", c_ / "twin" / "b"}) {
      fs::create_directories(d);
      for (const char* n : {"x1.txt", "x2.txt", "x3.txt"}) write(d / n, n);
    }
    p().setTransferAddress(record_);
    ASSERT_EQ(p().findFirst("a\\b\\*.txt", 0), 0);
    ASSERT_EQ(p().findNext(), 0) << "the directory is still the one searched";
    const fs::path place = c_ / swapped;
    fs::rename(place, c_ / "moved");
    fs::create_directory_symlink(std::string(swapped) == "a" ? c_ / "twin" : c_ / "twin" / "b", place);
    EXPECT_NE(p().findNext(), 0);
    fs::remove(place);
    fs::remove_all(c_ / "moved");
  }
}

TEST_F(SearchTest, NamesThatAreNotEightDotThreeGoByAliases) {
  write(c_ / "long file name.txt", "long");
  write(c_ / "README.TXT", "upper");
  write(c_ / "readme.txt", "lower");
  write(c_ / "ok.txt", "x");
  write(c_ / "aux.c", "a file DOS would open as the device");
  write(c_ / "b\xc3\xa6r.txt", "bear");
  EXPECT_EQ(names("*.*", 0x16),
            (Names{"AUX~2KE.C", "BR~CQS.TXT", "LONG~OBH.TXT", "OK.TXT", "README.TXT", "READ~1QI.TXT"}));
  EXPECT_EQ(dosRead("readme.txt"), "upper") << "of case twins the first in byte order keeps the name";
  EXPECT_EQ(dosRead("ReadMe.Txt"), "upper");
  EXPECT_EQ(dosRead("read~1qi.txt"), "lower");
  EXPECT_EQ(dosRead("LONG~OBH.TXT"), "long");
  EXPECT_EQ(dosRead("AUX~2KE.C"), "a file DOS would open as the device");
  EXPECT_EQ(dosRead("BR~CQS.TXT"), "bear");
  EXPECT_EQ(names("LONG*.*", 0x16), (Names{"LONG~OBH.TXT"}));
}

// An alias never leads to another entry: a plain name spelt like an alias keeps it, and two
// entries whose aliases meet are reached by neither.
TEST_F(SearchTest, AnAliasSharedWithAnotherNameReachesNothing) {
  std::map<std::string, std::string> byAlias;
  std::pair<std::string, std::string> twins;
  for (int i = 0; twins.first.empty(); ++i) {
    const std::string name = "collide " + std::to_string(i) + ".txt";
    const auto [at, fresh] = byAlias.emplace(shortAlias(name), name);
    if (!fresh) twins = {at->second, name};
  }
  write(c_ / twins.first, "first");
  write(c_ / twins.second, "second");
  write(c_ / "long file name.txt", "long");
  write(c_ / "long~obh.txt", "plain");
  EXPECT_EQ(names("*.*", 0x16), (Names{"LONG~OBH.TXT"}));
  EXPECT_EQ(dosRead("LONG~OBH.TXT"), "plain");
  EXPECT_LT(p().openFile(shortAlias(twins.first).c_str(), 0), 0);
  fs::remove(c_ / twins.second);
  EXPECT_EQ(dosRead(shortAlias(twins.first).c_str()), "first") << "alone again, the alias reaches it";
}

// In a directory that may be read but not searched the host lists names it will not open or
// describe. A search leaves them out, as every other service cannot reach them either.
TEST_F(SearchTest, EntriesOfADirectoryWithoutSearchPermissionAreNotOffered) {
  fs::create_directory(c_ / "locked");
  write(c_ / "locked" / "a.txt", "x");
  fs::permissions(c_ / "locked", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The superuser searches every directory: the check runs as nobody.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const bool unlisted = names("locked\\*.*", 0x06).empty();
    const bool unopened = p().openFile("locked\\a.txt", 0) < 0;
    _exit(unlisted && unopened ? 0 : unlisted ? 2 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(c_ / "locked", fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not become nobody";
  EXPECT_NE(WEXITSTATUS(status), 2) << "the file was not listed, yet could be opened";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a file listed that no service can reach";
}

TEST_F(SearchTest, DevicesAreFound) {
  uint8_t record[host::searchRecordSize];
  p().setTransferAddress(record);
  ASSERT_EQ(p().findFirst("con", 0), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 30), "CON");
  EXPECT_EQ(record[21], 0x40);
  EXPECT_EQ(p().findNext(), fail(errorNoMoreFiles));
}

}  // namespace
}  // namespace zebsh::platform::testing
