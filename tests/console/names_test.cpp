// Wildcard target names, search patterns and terminal control strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/parsing.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

// Covers the functions that rewrite a name or pattern in the caller's buffer and those that turn
// escape text into console bytes. A name that would not fit raises RecoveryExit with NameTooLong,
// while a failed search prints a message and returns -1. The fake host supplies file attributes,
// search answers and the environment, and records what was searched and written. The search cases
// build on the same fixture and add two known names.
class Names : public ::testing::Test {
 protected:
  testing::FakeHost host;
};

// target is the pattern before the call and result is the whole buffer after it, with any
// directory part kept.
struct WildcardCase {
  const char* source;
  const char* target;
  const char* result;
};

TEST_F(Names, ApplyWildcardNameMapsPatternOntoSourceName) {
  const WildcardCase cases[] = {
      {"LETTER.TXT", "*.BAK", "LETTER.BAK"},
      {"LETTER.TXT", "X*.*", "XETTER.TXT"},
      {"AB", "???.BAK", "AB.BAK"},
      {"A.B", "*", "A"},
      {"ABC.D", "??????.X", "ABC.X"},
      {"LETTER.TXT", "*.*", "LETTER.TXT"},
      {"LETTER", "*.OLD", "LETTER.OLD"},
      {"A.TXT", "*.R?F", "A.RXF"},
      {"NOTES.DOC", "??X?.*", "NOXE.DOC"},
      {"C:\\IN\\LETTER.TXT", "B:\\OUT\\*.BAK", "B:\\OUT\\LETTER.BAK"},
      {"A:LETTER.TXT", "B:NEW?.*", "B:NEWT.TXT"},
      {"LETTER.TXT", "NEW.NAM", "NEW.NAM"},  // no wildcard: left alone
      {"C:\\DIR\\", "*.BAK", "*.BAK"},       // source ends in the separator: left alone
  };
  for (const WildcardCase& c : cases) {
    char target[pathTokenMax + 1];
    std::strcpy(target, c.target);
    // The target is both input and output, so the call needs the size of the whole buffer and not
    // the length of the pattern.
    applyWildcardName(c.source, target, sizeof target);
    EXPECT_STREQ(target, c.result) << c.source << " -> " << c.target;
  }
}

// Returns the recovery code, 0 when nothing was raised; the target must come back unchanged.
uint16_t refusedCode(const char* source, const std::string& original) {
  // Large enough for the longest pattern used here, 79 characters of directory plus *.* and the
  // terminator, so that the call and not this copy meets the limit.
  char target[88];
  std::strcpy(target, original.c_str());
  try {
    applyWildcardName(source, target, sizeof target);
  } catch (const RecoveryExit& exit) {
    // The check must come before the first change to the target. A caller that catches the exit
    // still has its pattern intact.
    EXPECT_EQ(target, original);
    return exit.code;
  }
  return 0;
}

TEST_F(Names, ApplyWildcardNameRefusesWhatWouldOverrunItsBuffers) {
  EXPECT_EQ(refusedCode("LETTER.TXT", "ABCDEFGHIJKL*X"), NameTooLong);  // a 14-character pattern
  EXPECT_EQ(refusedCode("LETTER.TXT", "B:\\ABCDEFGH.??????"), NameTooLong);
  EXPECT_EQ(refusedCode("LETTER.TXT", "ABCDEFGH.????"), 0);  // 13 characters still fit
  // The new name must fit the target's buffer of 88 bytes with its directory of 79.
  const std::string deep = "C:\\" + std::string(75, 'D') + "\\";
  // 79 characters of directory and 12 of name exceed 88 bytes. ABCDEF.G has eight, and 79 + 8 + 1
  // for the terminator is exactly 88, so it is accepted.
  EXPECT_EQ(refusedCode("ABCDEFGH.TXT", deep + "*.*"), NameTooLong);
  EXPECT_EQ(refusedCode("ABCDEFGH", deep + "*.*"), NameTooLong);
  EXPECT_EQ(refusedCode("ABCDEF.G", deep + "*.*"), 0);
}

// Gives the fake host a directory, SUB with attribute 10h, and a file, A.TXT with 20h. Other
// names, such as NOFILE, have no attributes and count as missing.
class SearchSpecs : public Names {
 protected:
  void SetUp() override {
    host.attributes["SUB"] = 0x10;
    host.attributes["A.TXT"] = 0x20;
  }
  // Copies the pattern into a writable buffer, since completion appends to it in place. The tests
  // read spec_ afterwards.
  int prepare(const char* spec, bool mustMatch) {
    std::strcpy(spec_, spec);
    return prepareSearchSpec(spec_, 0x16, mustMatch);
  }
  // Room for a token of pathTokenMax characters, the four of \*.* and the terminator.
  char spec_[pathTokenMax + 5] = {};
};

// searchAnswer is what the host will return if asked, and searched tells whether it may be asked
// at all.
struct SpecCase {
  const char* spec;
  bool mustMatch;
  int16_t searchAnswer;
  int result;
  const char* completed;
  bool searched;
  const char* message;
};

TEST_F(SearchSpecs, CompletesAndChecksSearchPatterns) {
  // An empty pattern, a bare drive or a trailing separator gets *.*, and a directory gets \*.*
  // behind its name. A plain name is searched for only if a match is required and the name exists.
  // Without that requirement the answers -18 and -2 are accepted, but -3 and -15 still fail, as
  // they concern the path or drive and not the match.
  const SpecCase cases[] = {
      {"", true, 0, 0, "*.*", true, ""},
      {"B:", true, 0, 0, "B:*.*", true, ""},
      {"C:\\DIR\\", true, 0, 0, "C:\\DIR\\*.*", true, ""},
      {"SUB", true, 0, 0, "SUB\\*.*", true, ""},
      {"SUB", false, 0, 0, "SUB\\*.*", false, ""},
      {"A.TXT", true, 0, 0, "A.TXT", true, ""},
      {"A.TXT", false, 0, 0, "A.TXT", false, ""},
      {"NOFILE", false, 0, 0, "NOFILE", false, ""},
      {"NOFILE", true, 0, -1, "NOFILE", false, "Fil ikke fundet"},
      {"*.TXT", false, -18, 0, "*.TXT", true, ""},
      {"*.TXT", false, -2, 0, "*.TXT", true, ""},
      {"*.TXT", true, -18, -1, "*.TXT", true, "Fil ikke fundet"},
      {"*.TXT", false, -3, -1, "*.TXT", true, "Katalogsti ikke fundet"},
      {"", false, -15, -1, "*.*", true, "Ulovlig diskbetegnelse"},
  };
  for (const SpecCase& c : cases) {
    host.writes.clear();
    host.searchPatterns.clear();
    host.searchResult = c.searchAnswer;
    EXPECT_EQ(prepare(c.spec, c.mustMatch), c.result) << c.spec << " mustMatch " << c.mustMatch;
    EXPECT_STREQ(spec_, c.completed) << c.spec;
    EXPECT_EQ(!host.searchPatterns.empty(), c.searched) << c.spec << " mustMatch " << c.mustMatch;
    EXPECT_EQ(host.output(), c.message) << c.spec;
  }
}

// One character below the limit, a directory name still gets its four extra characters. Adding XY
// makes one character too many, which must end in the exit and not in a result of -1.
TEST_F(SearchSpecs, LongestTokenStillCompletesAndLongerSpecIsRefused) {
  const std::string longest(pathTokenMax - 1, 'D');
  host.attributes[longest] = 0x10;
  EXPECT_EQ(prepare(longest.c_str(), true), 0);
  EXPECT_EQ(std::string(spec_), longest + "\\*.*");

  std::strcpy(spec_, (longest + "XY").c_str());
  try {
    prepareSearchSpec(spec_, 0x16, true);
    ADD_FAILURE() << "an overlong spec was accepted";
  } catch (const RecoveryExit& exit) {
    EXPECT_EQ(exit.code, NameTooLong);
  }
}

// written is a std::string so that it can hold a NUL byte, as the \0x row needs.
struct EscapeCase {
  const char* text;
  std::string written;
};

TEST_F(Names, WriteEscapedTextDecodesOctalEscapes) {
  // An escape takes up to three octal digits and keeps the low byte: \1011 is 101 octal, an A,
  // followed by a plain 1, and \777 is 511, cut to FFh. When the text ends inside a short escape
  // its value is still written, as \12 shows, unless that value is zero.
  const EscapeCase cases[] = {
      {"", ""},
      {"\\", ""},
      {"\\0", ""},
      {"\\0x", std::string("\0x", 2)},
      {"\\033[2J", "\x1b[2J"},
      {"\\101\\102", "AB"},
      {"\\1011", "A1"},
      {"\\777", "\xff"},
      {"\\12", "\n"},
      {"\\n", "n"},
      {"\\\\", "\\"},
      {"\\1\\2", "\x01\\2"},  // a backslash ending a short escape is written, not a new escape
      {"plain", "plain"},
  };
  for (const EscapeCase& c : cases) {
    host.writes.clear();
    writeEscapedText(c.text);
    EXPECT_EQ(host.output(), c.written) << c.text;
  }
}

TEST_F(Names, ControlSequenceFromEnvironmentOrDefault) {
  host.setEnvironment({"PATH=C:\\", "$CLS=\\033[2J"});
  // The name is passed with its equals sign. The default is split into two literals because the E
  // would otherwise be read as a third hex digit of \x1b.
  emitControlSequence("$CLS=",
                      "\x1b"
                      "E");
  EXPECT_EQ(host.output(), "\x1b[2J");
  host.writes.clear();
  emitControlSequence("$ON=",
                      "\x1b"
                      "p");
  // Without an entry in the environment the default goes out as it stands.
  EXPECT_EQ(host.output(), "\x1bp");
}

}  // namespace
}  // namespace zebsh
