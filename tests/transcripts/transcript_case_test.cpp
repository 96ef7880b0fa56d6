/*
 * Checks parseCases and matchOutput on strings held in the code, without starting the shell. One
 * test parses a text that uses each keyword and compares the resulting fields, one feeds faulty
 * texts and expects the exception to name the line, and one runs pairs of expected and actual
 * bytes through the matcher.
 */
#include "transcript_case.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zebsh::testing {
namespace {

TEST(TranscriptFormat, ParsesACompleteCase) {
  const auto cases = parseCases(
      "# a comment\n"
      "=== copy a file\n"
      "drive C: label=WORK\n"
      "drive D: ro\n"
      "zeb A: 8in-sssd label=DISK nostamps\n"
      "image B: zeb/hd-4m.img hd-4m\n"
      "current D:\n"
      "options --country us --env X=1\n"
      "tail /C copy a.txt b.txt\n"
      "file C:SUB\\A.TXT\n"
      "| one\n"
      "| C:\\two{{}}\n"
      "input\n"
      "| j\n"
      "| {{^C}}{{}}\n"
      "output\n"
      "| Kr{ver{{CR}}\n"
      "{{*}}\n"
      "| tid {{*}} slut{{ESC}}{{x7e}}\n"
      "errors\n"
      "| zebsh: {{*}} bad\n"
      "expect C:B.TXT\n"
      "| one\n"
      "absent C:C.TXT\n"
      "exit 1\n"
      "=== second\n",
      "x.case");
  ASSERT_EQ(cases.size(), 2u);
  const TranscriptCase& c = cases[0];
  EXPECT_EQ(c.name, "copy a file");
  // The leading comment line is counted too.
  EXPECT_EQ(c.line, 2);
  ASSERT_EQ(c.drives.size(), 4u);
  EXPECT_EQ(c.drives[0].label, "WORK");
  EXPECT_TRUE(c.drives[1].readOnly);
  EXPECT_EQ(c.drives[2].kind, DriveSetup::Kind::zeb);
  EXPECT_FALSE(c.drives[2].stamps);
  EXPECT_EQ(c.drives[3].fixture, "zeb/hd-4m.img");
  EXPECT_EQ(c.current, 'D');
  EXPECT_EQ(c.options, (std::vector<std::string>{"--country", "us", "--env", "X=1"}));
  EXPECT_EQ(c.tail, "/C copy a.txt b.txt");
  ASSERT_EQ(c.before.size(), 1u);
  EXPECT_EQ(*c.before[0].bytes, "one\r\nC:\\two") << "{{}} at the end drops the line end";
  EXPECT_EQ(c.input, "j\n\x03");
  // A single { is plain text, {{CR}} comes on top of the block's own CR LF, and the bare {{*}}
  // line adds just the marker.
  EXPECT_EQ(c.output, std::string("Kr{ver\r\r\n") + holeMarker + "tid " + holeMarker + " slut\x1b~\r\n");
  EXPECT_TRUE(c.errorsGiven);
  EXPECT_EQ(c.errors, std::string("zebsh: ") + holeMarker + " bad\n") << "standard error's lines end in LF";
  ASSERT_EQ(c.after.size(), 2u);
  EXPECT_EQ(*c.after[0].bytes, "one\r\n");
  EXPECT_FALSE(c.after[1].bytes.has_value());
  EXPECT_EQ(c.exitCode, 1);
  // The second case must start from defaults, taking nothing over from the first.
  EXPECT_TRUE(cases[1].drives.empty());
  EXPECT_FALSE(cases[1].outputGiven);
  EXPECT_FALSE(cases[1].errorsGiven);
}

TEST(TranscriptFormat, FaultsNameTheLine) {
  const struct {
    const char* text;
    const char* where;
  } bad[] = {
      {"drive C:\n", "x.case:1"},
      {"=== a\n| stray\n", "x.case:2"},
      {"=== a\nbogus\n", "x.case:2"},
      {"=== a\ndrive 1:\n", "x.case:2"},
      {"=== a\noutput\n| {{q}}\n", "x.case:3"},
      {"=== a\noutput\n| {{x4}}\n", "x.case:3"},
      {"=== a\nfile C:X\n| {{*}}\n", "x.case:3"},
      {"=== a\ndrive C: shiny\n", "x.case:2"},
  };
  for (const auto& b : bad) {
    try {
      parseCases(b.text, "x.case");
      ADD_FAILURE() << "accepted: " << b.text;
    } catch (const std::runtime_error& e) {
      // The position must open the message, so 0 is the only index accepted.
      EXPECT_EQ(std::string(e.what()).rfind(b.where, 0), 0u) << e.what();
    }
  }
}

TEST(TranscriptFormat, HolesMatchAnyRunOfBytes) {
  // A std::string, as "a" + holeMarker would be pointer arithmetic on the literal.
  const std::string h(1, holeMarker);
  const struct {
    std::string expected, actual;
    bool matches;
  } cases[] = {
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {h, "", true},
      {h, "anything\r\n", true},
      {"a" + h + "c", "abbbc", true},
      {"a" + h + "c", "abbbd", false},
      {"a" + h + "b" + h + "c", "axbybzc", true},
      {"x\r\n" + h, "x\n", false},
      {h + "end", "the end", true},
      {h + "end", "the end.", false},
  };
  // With axbybzc the first hole takes x and the second, after failing at y, b and z, takes ybz.
  // The last row shows that a match ending too early doesn't count: the full stop is left over.
  for (const auto& c : cases) {
    EXPECT_EQ(matchOutput(c.expected, c.actual), c.matches)
        << visible(c.expected) << " / " << visible(c.actual);
  }
}

}  // namespace
}  // namespace zebsh::testing
