// Switches, path tokens, numbers and the parts of a path.
#include "console/parsing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

// Exercises the functions that take a command line apart: switches, path tokens, numbers, drive
// prefixes and the parts of a path. They depend on the global shell state, since the switch
// character and path separator decide where a token ends, and splitDrive leaves its drive there.
// Switches are blanked out of the text in place, so that later scanning sees just the names. A bad
// switch is reported with a message and -1, while an overlong token raises RecoveryExit.
class Parsing : public ::testing::Test {
 protected:
  testing::FakeHost host;
};

// The position of a letter in letters is its bit in mask, so with sd the s is bit 0 and the d bit
// 1.
struct SwitchCase {
  const char* text;
  const char* letters;
  bool tolerant;
  int result;
  uint16_t mask;
  const char* textAfter;
  const char* message;
};

TEST_F(Parsing, ParseSwitchesSetsBitsAndErasesLetters) {
  const SwitchCase cases[] = {
      {"/ds", "ds", false, 0, 3, "   ", ""},
      {"/DS", "ds", false, 0, 3, "   ", ""},
      {"/d/s", "ds", false, 0, 3, "    ", ""},
      {"*.txt/w", "w", false, 0, 1, "*.txt  ", ""},
      {"/w*.txt", "w", false, 0, 1, " /*.txt", ""},  // the name behind keeps a switch character
      {"a/b", "ab", false, 0, 2, "a  ", ""},         // letters after the switch character, in names too
      {"/d\tx", "d", false, 0, 1, "  \tx", ""},
      {"x /d /s y", "sd", false, 0, 3, "x       y", ""},
      {"/a", "aba", false, 0, 4, "  ", ""},  // a letter listed twice counts at its last place
      {"/", "d", false, 0, 0, "/", ""},
      {"x /", "d", false, 0, 0, "x /", ""},
      {"/5", "d", false, 0, 0, "/5", ""},
      {"/\xe6", "d", false, 0, 0, "/\xe6", ""},
      {"d s", "ds", false, 0, 0, "d s", ""},
      {"/x", "ds", false, -1, 0, "/x", "Fejl i parameter: '/x'"},
      {"/X", "ds", false, -1, 0, "/X", "Fejl i parameter: '/X'"},
      {"/dX", "ds", false, -1, 1, " /X", "Fejl i parameter: '/X'"},
      {"/dq", "d", true, 0, 1, " /q", ""},
      {"/qd", "d", true, 0, 1, "/q ", ""},
  };
  for (const SwitchCase& c : cases) {
    host.writes.clear();
    shell.newlineOwed = false;
    char text[32];
    std::strcpy(text, c.text);
    // Starts with all bits set, so a parse that merely adds bits without clearing the mask first
    // would be noticed.
    uint16_t mask = 0xFFFF;
    EXPECT_EQ(parseSwitches(text, c.letters, mask, c.tolerant), c.result) << c.text;
    // The mask is compared after a successful parse. On failure the text and message are what
    // count.
    if (c.result == 0) {
      EXPECT_EQ(mask, c.mask) << c.text;
    }
    EXPECT_STREQ(text, c.textAfter) << c.text;
    EXPECT_EQ(host.output(), c.message) << c.text;
    EXPECT_EQ(shell.newlineOwed, c.result != 0) << c.text;
  }
}

// With - as switch character the slash is part of a name, so a/b survives whole. The known -w is
// blanked before the parse fails at -x.
TEST_F(Parsing, ParseSwitchesFollowsTheSystemSwitchCharacter) {
  shell.switchChar = '-';
  shell.pathSeparator = '/';
  char text[] = "a/b -w -x";
  uint16_t mask = 0;
  EXPECT_EQ(parseSwitches(text, "w", mask, false), -1);
  EXPECT_STREQ(text, "a/b    -x");
  EXPECT_EQ(host.output(), "Fejl i parameter: '-x'");
}

// token is what arrives in the destination and rest is where the returned pointer stands.
struct TokenCase {
  const char* src;
  bool wildcards;
  const char* token;
  const char* rest;
};

TEST_F(Parsing, ScanPathTokenStopsWhereTheNameEnds) {
  // A colon after a single letter is a drive and stays in the token; after a longer name it is
  // skipped, so PRN: gives PRN with nothing left. A semicolon starts a password, which belongs to
  // the token but ends at a dot or separator. Without leave for wildcards a * ends the scan at
  // once, giving an empty token and an unmoved position.
  const TokenCase cases[] = {
      {"A:", false, "A:", ""},           {"PRN:", false, "PRN", ""},
      {"AB:", false, "AB", ""},          {"FILE;PW.X", false, "FILE;PW", ".X"},
      {"F;PW\\X", false, "F;PW", "\\X"}, {"a:\\dir\\f.txt rest", false, "a:\\dir\\f.txt", " rest"},
      {"..\\x", false, "..\\x", ""},     {"*.txt", false, "", "*.txt"},
      {"*.t?t", true, "*.t?t", ""},      {"name/w", false, "name", "/w"},
      {"f,g", false, "f", ",g"},         {"a+b", false, "a", "+b"},
      {" x", false, "", " x"},           {"\xe6\xf8.txt", false, "\xe6\xf8.txt", ""},
  };
  for (const TokenCase& c : cases) {
    char src[32];
    std::strcpy(src, c.src);
    char dest[pathTokenMax + 1];
    const char* rest = scanPathToken(dest, src, c.wildcards);
    EXPECT_STREQ(dest, c.token) << c.src;
    EXPECT_STREQ(rest, c.rest) << c.src;
  }
}

// Once the slash is the separator, the backslash is no longer a path character and ends the token.
TEST_F(Parsing, ScanPathTokenWithSlashAsSeparator) {
  shell.switchChar = '-';
  shell.pathSeparator = '/';
  char src[] = "a/b\\c";
  char dest[pathTokenMax + 1];
  EXPECT_STREQ(scanPathToken(dest, src, false), "\\c");
  EXPECT_STREQ(dest, "a/b");
}

uint16_t nameTooLongCode(std::string text) {
  // The destination sits at the start of a larger block so that a write past its 67 bytes
  // would show in the guard bytes behind it.
  char block[pathTokenMax + 1 + 32];
  std::memset(block, '#', sizeof block);
  try {
    scanPathToken(block, text.data(), true);
  } catch (const RecoveryExit& exit) {
    // The guard is checked after the exit, as the scanner may have filled its 67 bytes by then but
    // must not have gone beyond them.
    for (std::size_t i = pathTokenMax + 1; i < sizeof block; ++i) EXPECT_EQ(block[i], '#') << i;
    return exit.code;
  }
  return 0;
}

// 3 + 57 + 6 characters make 66, the longest token that is accepted. Sixty of them plus the seven
// of ;secret make 67, one too many.
TEST_F(Parsing, ScanPathTokenLimitsTokensTo66Characters) {
  std::string exact = "c:\\" + std::string(57, 'd') + "\\a.txt";
  ASSERT_EQ(exact.size(), 66u);
  char dest[pathTokenMax + 1];
  EXPECT_EQ(*scanPathToken(dest, exact.data(), false), 0);
  EXPECT_EQ(dest, exact);

  EXPECT_EQ(nameTooLongCode(exact + "x"), NameTooLong);
  EXPECT_EQ(nameTooLongCode(exact.substr(0, 60) + ";secret"), NameTooLong);  // the password counts
  EXPECT_EQ(nameTooLongCode(std::string(500, '?')), NameTooLong);
}

struct DecimalCase {
  const char* text;
  bool found;
  uint16_t value;
  const char* rest;
};

TEST_F(Parsing, ParseDecimalSkipsToDigitsAndWraps) {
  // Anything before the first digit is skipped, the minus sign included, so -5 reads as 5. The
  // value wraps at 16 bits: 70000 - 65536 = 4464. With no digit the cursor runs to the end of the
  // text.
  const DecimalCase cases[] = {
      {"x12y", true, 12, "y"}, {"12:30", true, 12, ":30"}, {"-5", true, 5, ""},       {"abc", false, 0, ""},
      {"", false, 0, ""},      {"65535", true, 65535, ""}, {"70000", true, 4464, ""}, {"007", true, 7, ""},
  };
  for (const DecimalCase& c : cases) {
    // A value that no row expects, so the rows without digits prove that it is set to 0.
    uint16_t value = 99;
    const char* cursor = c.text;
    EXPECT_EQ(parseDecimal(value, cursor), c.found) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

struct PathPartsCase {
  const char* path;
  const char* name;
  const char* directory;
};

TEST_F(Parsing, NameAndDirectoryPartsSplitAtLastSeparatorOrColon) {
  // Both parts keep to one rule: the directory includes its closing separator or colon, so
  // directory and name joined give the path again.
  const PathPartsCase cases[] = {
      {"A:\\X\\Y.TXT", "Y.TXT", "A:\\X\\"},
      {"A:Y.TXT", "Y.TXT", "A:"},
      {"Y.TXT", "Y.TXT", ""},
      {"A:\\X\\", "", "A:\\X\\"},
      {"", "", ""},
      {"a/b", "a/b", ""},
  };
  for (const PathPartsCase& c : cases) {
    EXPECT_STREQ(fileNamePart(c.path), c.name) << c.path;
    char directory[32];
    directoryPart(c.path, directory);
    EXPECT_STREQ(directory, c.directory) << c.path;
  }
  // The same text splits differently after the change, so the separator is looked up at each call.
  shell.pathSeparator = '/';
  EXPECT_STREQ(fileNamePart("a/b"), "b");
  EXPECT_STREQ(fileNamePart("a\\b"), "a\\b");
}

TEST_F(Parsing, SplitDriveReadsPrefixOrFallsBackToCurrentDrive) {
  // Drives count from 0 for a, so 2 is c and b: gives 1. The character before the colon is not
  // checked for being a letter: 1: gives '1' - 'a' = -48, which callers must expect. A colon with
  // nothing before it is no prefix.
  shell.currentDrive = 2;
  struct {
    const char* text;
    int16_t drive;
    const char* rest;
  } const cases[] = {{"b:x", 1, "x"}, {"B:", 1, ""}, {"x", 2, "x"},
                     {"", 2, ""},     {":", 2, ":"}, {"1:", '1' - 'a', ""}};
  for (const auto& c : cases) {
    char text[8];
    std::strcpy(text, c.text);
    EXPECT_STREQ(splitDrive(text), c.rest) << c.text;
    EXPECT_EQ(shell.parsedDrive, c.drive) << c.text;
  }
}

// Bytes from 80h up are name characters, so national letters pass, but the case functions leave
// them alone. Of slash and backslash, just the current separator is a path character.
TEST_F(Parsing, CharacterClassesFollowTheForbiddenList) {
  for (const char c : std::string("*?\\.:;,=+<>|/\"[] \t")) EXPECT_FALSE(isNameChar(c)) << c;
  for (const char c : std::string("aZ09_-$~!\x80\xff")) EXPECT_TRUE(isNameChar(c)) << c;
  EXPECT_TRUE(isPathChar('\\'));
  EXPECT_TRUE(isPathChar('.'));
  EXPECT_TRUE(isPathChar(':'));
  EXPECT_FALSE(isPathChar('/'));
  shell.pathSeparator = '/';
  EXPECT_TRUE(isPathChar('/'));
  EXPECT_FALSE(isPathChar('\\'));
  EXPECT_EQ(toUpperAscii('\xe6'), '\xe6');
  EXPECT_EQ(toLowerAscii('\xc6'), '\xc6');
}

// Tabs are removed as well as spaces, within the text and at both ends.
TEST_F(Parsing, RemoveBlanksKeepsEverythingElse) {
  char text[] = " 1 2:\t3 ";
  removeBlanks(text);
  EXPECT_STREQ(text, "12:3");
}

}  // namespace
}  // namespace zebsh
