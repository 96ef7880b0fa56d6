// Opening files by name once the directory's indexes stand: every open finds what a search from
// the start of the directory finds, and nothing the disk no longer holds.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "fs/error_codes.h"
#include "fs/file_access.h"
#include "fs/layer_helpers.h"
#include "fs/zeb/entry_key.h"
#include "shell/user_number.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;
using testing::makeEntry;
using testing::patternBytes;
using testing::readWholeFile;
using testing::searchNames;
using testing::writeWholeFile;

// The indexes order keys by comparing words of them; the order must be the byte order of the
// user and the name (attribute bits aside), differences in the first, a middle and the last
// byte and users above 7Fh included.
TEST(ZebEntryKey, KeysAreOrderedByteByByte) {
  std::vector<std::array<uint8_t, 12>> keys;
  for (const uint8_t user : {0, 5, 0x7F, 0x80, 0xFF}) {
    for (const int at : {1, 3, 4, 7, 8, 11}) {
      for (const uint8_t value : {0x00, 0x20, 0x41, 0x7F}) {
        std::array<uint8_t, 12> key;
        key.fill(0x20);
        key[0] = user;
        key[static_cast<std::size_t>(at)] = value;
        keys.push_back(key);
      }
    }
  }
  for (const auto& a : keys) {
    for (const auto& b : keys) {
      uint8_t withAttribute[11];
      std::copy(b.begin() + 1, b.end(), withAttribute);
      withAttribute[8] |= 0x80;
      EXPECT_EQ(keyBefore(entryKeyOf(a[0], a.data() + 1), entryKeyOf(b[0], withAttribute)), a < b);
      EXPECT_EQ(entryKeyOf(a[0], a.data() + 1) == entryKeyOf(b[0], b.data() + 1), a == b);
    }
  }
}

class ZebNameIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    host.addZebDrive(1, testing::hd4mFormat());
    for (int n = 0; n < 40; ++n) writeWholeFile(name(n), patternBytes(n * 100u + 1, n));
    // At the directory's end: a system file, and another user's file of a name user 0 has too.
    std::vector<uint8_t> hidden = makeEntry(0, "HIDDEN  SYS", 0, 0, 1, {900}, true);
    hidden[1 + 9] |= 0x80;
    host.putEntry(1, 1000, hidden);
    host.putEntry(1, 1001, makeEntry(3, "F5         ", 0, 0, 2, {901}, true));
    // Two listings with sizes: the size index stands, and with it the name index.
    for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(searchNames("B:*.*", attrSystem).size(), 41u);
  }
  static std::string name(int n) { return "B:F" + std::to_string(n); }
  static bool opens(const std::string& path) {
    const FileHandle handle = fileOpen(path.c_str(), 0);
    if (handle < 0) return false;
    fileClose(handle);
    return true;
  }
  FakeHost host;
};

TEST_F(ZebNameIndex, EachFileOpensAsItsNameAndUserAndFlagsFindIt) {
  for (int n = 0; n < 40; ++n) EXPECT_EQ(readWholeFile(name(n)), patternBytes(n * 100u + 1, n)) << n;
  EXPECT_EQ(fileOpen("B:NOPE", 0), fileNotFound);
  EXPECT_TRUE(searchNames("B:HIDDEN.SYS").empty()) << "passed over without the system flag";
  EXPECT_EQ(searchNames("B:HIDDEN.SYS", attrSystem), (std::vector<std::string>{"HIDDEN.SYS"}));
  const UserNumber other(3);
  EXPECT_EQ(readWholeFile("B:F5").size(), 256u);
  EXPECT_FALSE(opens("B:F6"));
}

TEST_F(ZebNameIndex, AWriteOrAMediumChangeLeavesNoStalePlace) {
  writeWholeFile("B:NEW", patternBytes(5000, 77));
  EXPECT_EQ(readWholeFile("B:NEW"), patternBytes(5000, 77));
  ASSERT_EQ(fileDelete("B:F3"), 0);
  EXPECT_FALSE(opens("B:F3"));
  for (int pass = 0; pass < 2; ++pass) searchNames("B:*.*", attrSystem);

  // Another process renames F9 on the disk.
  uint16_t at = 0;
  while (at < 1023) {
    const std::vector<uint8_t> entry = host.entry(1, at);
    if (std::string(entry.begin() + 1, entry.begin() + 12) == "F9         ") break;
    ++at;
  }
  std::vector<uint8_t> f9 = host.entry(1, at);
  f9[1 + 1] = 'X';
  host.putEntry(1, at, f9);
  host.setMediaChanged(1);
  EXPECT_FALSE(opens("B:F9"));
  EXPECT_EQ(readWholeFile("B:FX"), patternBytes(901, 9));
}

}  // namespace
}  // namespace zebsh
