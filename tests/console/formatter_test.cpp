// The formatter: every directive through the engine, then the two outlets, where the pieces
// and the cut-off must keep every write inside its buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/format_engine.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

// Runs a table of format strings through the engine into a sink that gathers the bytes in a
// string, so those cases need no host. The outlet cases then call the printing and buffer
// functions against a fake host that records writes, and compare the number, size and target entry
// of the writes as well as their text. The override cases also set fields of the global shell
// state, which the writers consult when a write is made.
class StringSink final : public FormatSink {
 public:
  void put(char c) override { text += c; }
  std::string text;
};

// Uses a fresh sink per call, so the text of one directive cannot run into that of the next.
std::string format(const char* fmt, const std::vector<FmtArg>& args) {
  StringSink sink;
  formatText(fmt, args, sink);
  return sink.text;
}

// name becomes part of the test's name in GoogleTest, so it must be unique and hold only letters,
// digits and underscores. expected is built from a plain literal and would end at a NUL byte.
struct FormatCase {
  const char* name;
  const char* format;
  std::vector<FmtArg> args;
  std::string expected;
};

class FormatDirectives : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDirectives, ProducesExactBytes) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(format(c.format, c.args), c.expected) << "format \"" << c.format << "\"";
}

const FormatCase formatCases[] = {
    // Justification, padding, width and precision.
    {"LeftJustifiedString", "%-10s|", {"dir"}, "dir       |"},
    {"RightJustifiedString", "%5s|", {"ab"}, "   ab|"},
    {"ZeroPadHex", "%02X", {10}, "0A"},
    {"ZeroPadWidthReached", "%02xh", {33}, "21h"},
    {"HexZero", "%x", {0}, "0"},
    {"LongWidth", "%9ld", {123456}, "   123456"},
    {"DecimalWidth", "%2d", {5}, " 5"},
    {"StarWidthEmptyString", "%*s|", {5, ""}, "     |"},
    {"StarWidthLeft", "%-*d|", {4, 7}, "7   |"},
    {"PrecisionCutsString", "%.3s", {"abcdef"}, "abc"},
    {"StarPrecision", "%.*s", {2, "abcdef"}, "ab"},
    {"PrecisionCutsNumber", "%.2d", {12345}, "12"},
    {"EmptyPrecisionIsZero", "[%.s]", {"abc"}, "[]"},
    {"LeftPadsWithBlanksNeverZeros", "%-05d|", {42}, "42   |"},
    {"ZeroPadDecimal", "%05u", {42}, "00042"},
    {"ZeroPadKeepsSignInFront", "%06d", {-42}, "-00042"},
    {"LengthPrefixNoEffectOnString", "%ls", {"x"}, "x"},
    // Numbers: 16-bit unless "l", printed in full and with their sign.
    {"SixteenBitSignExtended", "%d", {0xFFFF}, "-1"},
    {"SixteenBitMostNegative", "%d", {-32768}, "-32768"},
    {"SixteenBitUnsigned", "%u", {0xFFFF}, "65535"},
    {"SixteenBitTakesLowWord", "%u %X", {70000, 0x1ABCD}, "4464 ABCD"},
    {"LongOverHundredMillion", "%lu", {123456789}, "123456789"},
    {"LongExactHundredMillion", "%lu", {100000000}, "100000000"},
    {"LongUnsignedMaximum", "%lu", {4294967295u}, "4294967295"},
    {"LongSignedNegative", "%ld", {-1}, "-1"},
    {"LongSignedMinimum", "%ld", {INT32_MIN}, "-2147483648"},
    {"LongSignedMaximum", "%ld", {INT32_MAX}, "2147483647"},
    {"LongHex", "%lx %lX", {0xDEADBEEFu, 0xC0FFEEu}, "deadbeef C0FFEE"},
    {"Zero", "%d %u %ld", {0, 0, 0}, "0 0 0"},
    // Characters.
    {"Char", "%c%c", {'O', 'K'}, "OK"},
    {"CharUsesLowByte", "%c", {0x141}, "A"},
    {"NulCharCountsForPadding", "[%3c]", {0}, "[  ]"},
    {"CharPrecisionZero", "[%.0c]", {'A'}, "[]"},
    // Other conversion characters use up one argument and print themselves.
    {"PercentUsesAnArgument", "%%%d", {7, 8}, "%8"},
    {"UnknownConversion", "%q%d", {1, 2}, "q2"},
    {"UnknownConversionPadded", "%5%", {0}, "    %"},
    // Line ends.
    {"LineFeedInFormat", "a\nb", {}, "a\r\nb"},
    {"CarriageReturnStays", "%s\r\n", {"NAME"}, "NAME\r\r\n"},
    {"LineFeedInString", "%s", {"x\ny"}, "x\r\ny"},
    {"LineFeedCountsOnceForWidth", "%3s", {"\n"}, "  \r\n"},
    {"LineFeedChar", "%c", {'\n'}, "\r\n"},
    // Too few arguments, a number for a string, and a format ending inside a directive.
    {"MissingArguments", "%d|%s|%c|%x", {}, "0|||0"},
    {"NumberForString", "[%s]", {5}, "[]"},
    {"FormatEndsAfterPercent", "abc%", {1}, "abc"},
    {"FormatEndsInsideDirective", "abc%-5.2l", {1}, "abc"},
};

// The lambda names the tests after the table rows, so a failure shows the row's name instead of
// its index.
INSTANTIATE_TEST_SUITE_P(Engine, FormatDirectives, ::testing::ValuesIn(formatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& param) { return param.param.name; });

class Outlets : public ::testing::Test {
 protected:
  testing::FakeHost host;
};

// The result counts bytes sent, not characters of the format: 22 characters before the line feed
// plus CR and LF make 24.
TEST_F(Outlets, PrintFormattedWritesShortTextOnce) {
  EXPECT_EQ(printFormatted("%s %lu bytes fri\n", "C:", 123456789u), 24);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0].bytes, "C: 123456789 bytes fri\r\n");
}

TEST_F(Outlets, PrintFormattedWritesNothingForEmptyText) {
  EXPECT_EQ(printFormatted("%s", ""), 0);
  EXPECT_TRUE(host.writes.empty());
}

// The output is 126 x, CR, LF, 173 x and the dot, 302 bytes in all. With pieces of 127 bytes the
// first ends in the CR and the second begins with the LF, and the remaining 48 bytes form the
// third.
TEST_F(Outlets, PrintFormattedSendsLongTextInBufferSizedPieces) {
  std::string longText(300, 'x');
  longText[126] = '\n';  // its CR LF straddles the first piece's end
  EXPECT_EQ(printFormatted("%s.", longText.c_str()), 302);
  ASSERT_EQ(host.writes.size(), 3u);
  EXPECT_EQ(host.writes[0].bytes.size(), 127u);
  EXPECT_EQ(host.writes[1].bytes.size(), 127u);
  EXPECT_EQ(host.writes[2].bytes.size(), 48u);
  std::string expected = longText.substr(0, 126) + "\r\n" + longText.substr(127) + ".";
  EXPECT_EQ(host.output(), expected);
}

// Padding passes through the same buffer as text: 1000 = 7 * 127 + 111, hence eight writes.
TEST_F(Outlets, PrintFormattedWideFieldGoesOutInPieces) {
  EXPECT_EQ(printFormatted("%*d", 1000, 1), 1000);
  EXPECT_EQ(host.writes.size(), 8u);
  EXPECT_EQ(host.output(), std::string(999, ' ') + "1");
}

// Capacity includes the terminator, so 5 leaves room for four of the seven characters. The result
// is the stored length 4, not the full length that snprintf would give.
TEST_F(Outlets, FormatToBufferCutsToCapacityAndTerminates) {
  char buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  EXPECT_EQ(formatToBuffer(buffer, 5, "%s%d", "abc", 1234), 4);
  EXPECT_STREQ(buffer, "abc1");
  EXPECT_EQ(buffer[5], '#');  // nothing past the capacity
  EXPECT_TRUE(host.writes.empty());
}

// The result leaves out the terminator: ten characters take up eleven of the sixteen bytes.
TEST_F(Outlets, FormatToBufferBuildsFileName) {
  char name[16];
  EXPECT_EQ(formatToBuffer(name, sizeof name, "%c:\\%s.BAT", 'B', "RUN"), 10);
  EXPECT_STREQ(name, "B:\\RUN.BAT");
}

// With no capacity even the terminator must be left out, or the byte at the address would change.
TEST_F(Outlets, FormatToBufferOfZeroCapacityWritesNothing) {
  char untouched = '#';
  EXPECT_EQ(formatToBuffer(&untouched, 0, "abc"), 0);
  EXPECT_EQ(untouched, '#');
}

// Four calls give three writes, since the empty string sends nothing. A NUL given to printChar
// does go out as one byte, unlike a NUL formatted with %c.
TEST_F(Outlets, SimpleWritersSendTheirBytesAsOneWrite) {
  printString("abc");
  printChar('\0');
  printNewline();
  printString("");
  ASSERT_EQ(host.writes.size(), 3u);
  EXPECT_EQ(host.writes[0].bytes, "abc");
  EXPECT_EQ(host.writes[1].bytes, std::string(1, '\0'));
  EXPECT_EQ(host.writes[2].bytes, "\r\n");
}

TEST_F(Outlets, EmptyWriteNeverReachesTheHost) {
  // On a redirected file a write of zero bytes would truncate it.
  writeConsole(0, "x");
  EXPECT_TRUE(host.writes.empty());
}

// Entry 1 of the handle table is redirected to file entry 7. While the override is on, the write
// must reach the saved entry 1, and afterwards the table must hold 7 again, or later output would
// miss the file.
TEST_F(Outlets, ConsoleOverrideWritesThroughSavedEntryAndRestoresRedirection) {
  constexpr uint8_t redirectedFile = 7;
  host.handleTable[1] = redirectedFile;
  shell.savedStdoutEntry = 1;
  printString("to file");
  shell.consoleOverride = true;
  printFormatted("Stop batch job (j/n) ? ");
  shell.consoleOverride = false;
  ASSERT_EQ(host.writes.size(), 2u);
  EXPECT_EQ(host.writes[0].entry, redirectedFile);
  EXPECT_EQ(host.writes[1].entry, 1);
  EXPECT_EQ(host.handleTable[1], redirectedFile);
}

// The break leaves the write as an exception, so putting the redirection back must also happen
// during unwinding and not just after a normal return.
TEST_F(Outlets, BreakDuringOverriddenWriteStillRestoresRedirection) {
  constexpr uint8_t redirectedFile = 7;
  host.handleTable[1] = redirectedFile;
  shell.consoleOverride = true;
  host.breakDuringWrite = true;
  EXPECT_THROW(printString("Stop batch job (j/n) ? "), RecoveryExit);
  // The host records the write before the break is raised. at() throws if no write was recorded,
  // where an index would read past the end.
  EXPECT_EQ(host.writes.at(0).entry, 1);
  EXPECT_EQ(host.handleTable[1], redirectedFile);
}

}  // namespace
}  // namespace zebsh
