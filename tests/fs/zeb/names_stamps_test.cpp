// Entry names, patterns, display names and the ZEB time stamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fs/zeb/names.h"
#include "fs/zeb/stamps.h"

namespace zebsh {
namespace {

std::string pattern(const char* text) {
  uint8_t p[zebNameLength];
  makeSearchName(text, p);
  return std::string(reinterpret_cast<char*>(p), zebNameLength);
}

TEST(MakeSearchName, FollowsTheNameAndTypeRules) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"*.*", "???????????"},        {"", "???????????"},      {"abc.txt", "ABC     TXT"},
      {"ABCDEFGHIJ", "ABCDEFGHIJ "}, {"A*B.X", "A???????B  "}, {"ABCDEFGH.TXT", "ABCDEFGHTXT"},
      {"a?c", "A?C        "},        {"x.*", "X       ???"},   {"name.verylong", "NAME    VER"},
      {"ab cd", "AB         "},      {".txt", "        TXT"},  {"foo;pw", "FOO        "},
      {"a.b;secret", "A       B  "},
  };
  for (const auto& c : cases) EXPECT_EQ(pattern(c.text), c.expected) << c.text;
}

TEST(MatchName, QuestionMarksMatchAnythingAndAttributeBitsAreIgnored) {
  uint8_t name[zebNameLength];
  makeSearchName("LOCKED.TXT", name);
  name[8] |= 0x80;  // read-only
  uint8_t p[zebNameLength];
  makeSearchName("LOCKED.TXT", p);
  EXPECT_TRUE(matchName(p, name));
  makeSearchName("L*.T?T", p);
  EXPECT_TRUE(matchName(p, name));
  makeSearchName("LOCKED.TX", p);
  EXPECT_FALSE(matchName(p, name));
}

TEST(DisplayName, DropsBlanksAndShowsAttributeTypes) {
  const struct {
    std::string stored;
    const char* shown;
  } cases[] = {
      {"ABC     TXT", "ABC.TXT"},
      {"NOTYPE     ", "NOTYPE"},
      {"A B     C  ", "AB.C"},
      {std::string("LOCKED  ") + '\xA0' + "  ", "LOCKED. "},  // read-only bit on a blank type
  };
  for (const auto& c : cases) {
    char text[displayNameSize];
    makeDisplayName(reinterpret_cast<const uint8_t*>(c.stored.data()), text);
    EXPECT_STREQ(text, c.shown) << c.stored;
  }
}

TEST(EntryAttributes, ComeFromTheTypeBits) {
  std::string name = "SYSTEM  SYS";
  EXPECT_EQ(entryAttributes(reinterpret_cast<const uint8_t*>(name.data())), 0);
  name[8] = static_cast<char>(name[8] | 0x80);
  name[9] = static_cast<char>(name[9] | 0x80);
  EXPECT_EQ(entryAttributes(reinterpret_cast<const uint8_t*>(name.data())), 0x05);
}

uint16_t dosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

TEST(DayNumbers, ConvertBothWays) {
  const struct {
    uint16_t day;
    uint16_t date;
  } cases[] = {
      {731, 0x0021},
      {790, dosDate(1980, 2, 29)},
      {791, dosDate(1980, 3, 1)},
      {1096, dosDate(1980, 12, 31)},
      {1097, dosDate(1981, 1, 1)},
      {12 * 365 + 3 + 31, dosDate(1990, 1, 31)},
      {static_cast<uint16_t>(731 + 20 * 365 + 5 + 59), dosDate(2000, 2, 29)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dosDateOfZebDay(c.day), c.date) << c.day;
    EXPECT_EQ(zebDayOfDosDate(c.date), c.day) << c.day;
  }
}

TEST(DayNumbers, OutOfRangeValues) {
  EXPECT_EQ(dosDateOfZebDay(100), 0x0021);
  EXPECT_EQ(dosDateOfZebDay(0), 0x0021);
  EXPECT_EQ(dosDateOfZebDay(0xFFFF), dosDate(2107, 12, 31));
  for (uint16_t bad : {dosDate(1981, 2, 29), dosDate(1980, 13, 1), dosDate(1980, 0, 1), dosDate(1980, 4, 31),
                       dosDate(1980, 1, 0), static_cast<uint16_t>(120 << 9 | 1 << 5 | 1)}) {
    EXPECT_FALSE(zebDayOfDosDate(bad).has_value()) << bad;
  }
  // Every day of 1980 to 2099 survives the round trip.
  for (uint32_t day = 731; day < 731 + 43830; ++day) {
    ASSERT_EQ(zebDayOfDosDate(dosDateOfZebDay(static_cast<uint16_t>(day))), day);
  }
}

std::vector<uint8_t> stampedBlock() {
  std::vector<uint8_t> block(1024, 0xE5);
  for (int record = 0; record < 8; ++record) block[record * 128 + 0x60] = 0x21;
  return block;
}

TEST(Stamps, WriteAndReadAtTheEntrysSlot) {
  std::vector<uint8_t> block = stampedBlock();
  const DosStamp stamp{static_cast<uint16_t>(13 << 11 | 45 << 5), dosDate(1990, 1, 31)};
  writeStamp(block.data(), 0xA0, stamp);
  const uint16_t at = 0x80 + 0x60 + 15;  // second entry of the second record
  EXPECT_EQ(block[at], (12 * 365 + 3 + 31) & 0xFF);
  EXPECT_EQ(block[at + 1], (12 * 365 + 3 + 31) >> 8);
  EXPECT_EQ(block[at + 2], 0x13);
  EXPECT_EQ(block[at + 3], 0x45);
  const DosStamp back = readStamp(block.data(), 0xA0);
  EXPECT_EQ(back.time, stamp.time);
  EXPECT_EQ(back.date, stamp.date);
  // Nothing but the four update-stamp bytes of that slot changed.
  std::vector<uint8_t> expected = stampedBlock();
  std::copy(block.begin() + at, block.begin() + at + 4, expected.begin() + at);
  EXPECT_EQ(block, expected);
}

TEST(Stamps, AbsentOrUnconvertible) {
  std::vector<uint8_t> plain(1024, 0xE5);
  const DosStamp none = readStamp(plain.data(), 0);
  EXPECT_EQ(none.time, 0x6000);
  EXPECT_EQ(none.date, 0x0021);
  writeStamp(plain.data(), 0, DosStamp{0x1234, dosDate(1990, 1, 1)});
  EXPECT_EQ(plain, std::vector<uint8_t>(1024, 0xE5));

  std::vector<uint8_t> block = stampedBlock();
  writeStamp(block.data(), 0x20, DosStamp{0, dosDate(1990, 1, 1)});
  const std::vector<uint8_t> before = block;
  writeStamp(block.data(), 0x20, DosStamp{0, dosDate(1990, 2, 30)});  // no such day: old stamp stays
  EXPECT_EQ(block, before);
  // A day before 1980 shows as 1 January 1980.
  block[0x60 + 5] = 100;
  block[0x60 + 6] = 0;
  EXPECT_EQ(readStamp(block.data(), 0).date, 0x0021);
}

TEST(Stamps, TheStampEntryItselfHasNoSlot) {
  // The fourth place of the last record: its slot would lie past the end of the block.
  std::vector<uint8_t> block = stampedBlock();
  const std::vector<uint8_t> before = block;
  writeStamp(block.data(), 1024 - 32, DosStamp{0x1234, dosDate(1990, 1, 1)});
  EXPECT_EQ(block, before);
  EXPECT_EQ(readStamp(block.data(), 1024 - 32).date, 0x0021);
}

}  // namespace
}  // namespace zebsh
