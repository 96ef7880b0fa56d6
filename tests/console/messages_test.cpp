// Error messages, yes/no answers and the console test.
#include "console/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

// Drives the message, question and console-test functions against a fake host that records output,
// feeds prepared keys and answers device queries. Messages go out without a line end and set
// shell.newlineOwed instead, so the cases check the text and that flag together. Both outlive a
// single table row and are reset inside the loops where a row depends on them.
class Messages : public ::testing::Test {
 protected:
  testing::FakeHost host;
};

struct ErrorCase {
  int16_t code;
  const char* text;
};

TEST_F(Messages, ReportErrorPrintsMappedTextAndOwesNewline) {
  // Codes without a text of their own show their magnitude in lower-case hex, with at least two
  // digits: -1 gives 01h and -20 gives 14h. The magnitude of -32768 does not fit a signed 16-bit
  // number, so it must be printed as unsigned, 8000h.
  const ErrorCase cases[] = {
      {-2, "Fil ikke fundet"},
      {-3, "Katalogsti ikke fundet"},
      {-4, "For mange }bne filer"},
      {-5, "Kan ikke udf|res"},
      {-8, "For lidt lager"},
      {-10, "Fejl i environment"},
      {-15, "Ulovlig diskbetegnelse"},
      {-16, "Fil optaget af andet program"},
      {-17, "Diskfejl"},
      {-18, "Fil ikke fundet"},  // no more files
      {-19, "Fejl ved programindl{sning"},
      {-32, "Fil optaget af andet program"},
      {-83, "Diskfejl"},
      {-86, "Forkert l|sen"},
      {-1, "Internal Error Code 01h"},
      {-6, "Internal Error Code 06h"},
      {-20, "Internal Error Code 14h"},
      {-33, "Internal Error Code 21h"},
      {-255, "Internal Error Code ffh"},
      {-32768, "Internal Error Code 8000h"},
  };
  for (const ErrorCase& c : cases) {
    host.writes.clear();
    // Cleared per row, because a flag left over from the row before would hide a message that
    // fails to set it.
    shell.newlineOwed = false;
    // The code comes back unchanged, so a caller can report and pass on the result in one step.
    EXPECT_EQ(reportError(c.code), c.code);
    EXPECT_EQ(host.output(), c.text) << "code " << c.code;
    EXPECT_TRUE(shell.newlineOwed) << "code " << c.code;
  }
}

// Zero and positive results are returned silently. 32767 is the largest of them in 16 bits.
TEST_F(Messages, ReportErrorIgnoresResultsThatAreNotErrors) {
  for (const int16_t code : {int16_t{0}, int16_t{5}, int16_t{32767}}) {
    EXPECT_EQ(reportError(code), code);
  }
  EXPECT_TRUE(host.writes.empty());
  EXPECT_FALSE(shell.newlineOwed);
}

TEST_F(Messages, SyntaxErrorHasNoLineEnd) {
  reportSyntaxError();
  EXPECT_EQ(host.output(), "Syntaks fejl");
  EXPECT_TRUE(shell.newlineOwed);
}

struct AnswerCase {
  char key;
  int defaultAnswer;
  int expected;
  const char* shown;
};

TEST_F(Messages, AskYesNoAnswersAndEchoesPrintableKeys) {
  // Keys other than j, y and n in either case give the default answer. Control keys and NUL echo
  // just the line end. The byte EAh would become 6Ah, a j, if its top bit were dropped, so it must
  // stay outside the folding.
  const AnswerCase cases[] = {
      {'j', 0, 1, "j\r\n"}, {'J', 0, 1, "J\r\n"},   {'y', 0, 1, "y\r\n"},       {'Y', 0, 1, "Y\r\n"},
      {'n', 1, 0, "n\r\n"}, {'N', 1, 0, "N\r\n"},   {'x', 0, 0, "x\r\n"},       {'x', 1, 1, "x\r\n"},
      {'\r', 1, 1, "\r\n"}, {'\x1b', 0, 0, "\r\n"}, {'\0', 1, 1, "\r\n"},       {'\0', 0, 0, "\r\n"},
      {' ', 1, 1, " \r\n"}, {'{', 0, 0, "{\r\n"},   {'\xea', 0, 0, "\xea\r\n"},  // only ASCII letters fold
  };
  for (const AnswerCase& c : cases) {
    host.writes.clear();
    host.keys = std::string(1, c.key);
    // The host reads keys by position, so a new key string needs the position set back to its
    // start.
    host.keysRead = 0;
    EXPECT_EQ(askYesNo(true, c.defaultAnswer), c.expected) << "key " << static_cast<int>(c.key);
    EXPECT_EQ(host.output(), c.shown) << "key " << static_cast<int>(c.key);
  }
}

// The defaults are the opposite of the expected answers, so both results must come from the keys.
// The first argument selects which of the two host reads is used.
TEST_F(Messages, AskYesNoReadsWithBreakCheckOnlyWhenAllowed) {
  host.keys = "jn";
  EXPECT_EQ(askYesNo(true, 0), 1);
  EXPECT_EQ(askYesNo(false, 1), 0);
  EXPECT_EQ(host.keyWithBreakReads, 1);
  EXPECT_EQ(host.keyNoBreakReads, 1);
}

struct ConsoleCase {
  uint16_t handle;
  int32_t deviceWord;  // negative: the host refuses the handle
  int expected;
};

TEST_F(Messages, IsConsoleReadsDeviceBitsPerHandle) {
  // Bit 80h marks a device. Bit 01h is then enough for each handle tried, while bit 02h counts for
  // handle 1 but not for 0 or 2. The refusal -6 is FFFAh in 16 bits and has bits 80h and 02h set,
  // so its sign must be tested before its bits.
  const ConsoleCase cases[] = {
      {0, 0x81, 1}, {0, 0x82, 0}, {1, 0x82, 1}, {1, 0x81, 1}, {1, 0x80, 0},
      {2, 0x81, 1}, {2, 0x82, 0}, {1, 0x03, 0},  // a file: bit 80h clear, whatever the low bits say
      {1, -6, 0},
  };
  for (const ConsoleCase& c : cases) {
    host.deviceWords[c.handle] = c.deviceWord;
    EXPECT_EQ(isConsole(c.handle), c.expected) << "handle " << c.handle << " word " << c.deviceWord;
  }
}

}  // namespace
}  // namespace zebsh
