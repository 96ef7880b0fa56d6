// The console: lines and keys from a byte stream, buffered input with its echo and end, breaks
// reaching the handler, and the terminal's translation of the host's control sequences.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform_fixture.h"
#include "platform/terminal/byte_stream_input.h"
#include "platform/terminal/terminal_output.h"

namespace zebsh::platform::testing {
namespace {

// Reads until readLine answers false at the end of the input. A line cut short by Ctrl-C is kept
// with "<^C>" after it, so the expected lists can tell it from a line that ended normally.
std::vector<std::string> linesOf(const std::string& input, std::size_t max = 127) {
  ScriptedConsole console(input);
  std::vector<std::string> lines;
  std::string line;
  bool interrupted = false;
  while (console.readLine(line, max, interrupted)) lines.push_back(interrupted ? line + "<^C>" : line);
  return lines;
}

TEST(ByteStreamInput, LinesEndAtLfCrOrCrLf) {
  EXPECT_EQ(linesOf("a\nb\rc\r\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Two line ends give two empty lines and no third: the end of the input adds a line only if
  // bytes came before it, as with "d" above.
  EXPECT_EQ(linesOf("\r\n\r\n"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(linesOf("abcdef\rxy\r", 3), (std::vector<std::string>{"abc", "xy"}))
      << "beyond the maximum: dropped";
  // The literal is split because a hex escape takes every hex digit after it, and "cd" would
  // become part of the number.
  EXPECT_EQ(linesOf("ab\x03"
                    "cd\r"),
            (std::vector<std::string>{"ab<^C>", "cd"}));
}

TEST(ByteStreamInput, KeysTurnALoneLfIntoEnter) {
  ScriptedConsole console("a\n\r\nb");
  std::vector<int> keys;
  // A negative key marks the end of the input and stops the loop.
  for (int k; (k = console.readKey()) >= 0;) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{'a', '\r', '\r', 'b'})) << "CR LF is one Enter";
  EXPECT_TRUE(console.keyWaiting()) << "at the end a read answers at once";
}

TEST(ByteStreamInput, EchoesTypedLinesAsDos) {
  ScriptedConsole console("dir\nabc\x03");
  std::string line;
  bool interrupted = false;
  console.readLine(line, 127, interrupted);
  console.readLine(line, 127, interrupted);
  // The LF typed after "dir" is echoed as a CR alone, and the Ctrl-C is not echoed here. The "^C"
  // and new line seen in the break handler's test are added above this level.
  EXPECT_EQ(console.output(), "dir\rabc");
}

TEST(ByteStreamInput, ABreakIsTheNextByteOnly) {
  ScriptedConsole console("x\x03");
  // The "x" stands before the Ctrl-C, so no break is seen until that key has been read. Taking the
  // break then removes it, and the second question finds nothing.
  EXPECT_FALSE(console.takeBreak());
  EXPECT_EQ(console.readKey(), 'x');
  EXPECT_TRUE(console.takeBreak());
  EXPECT_FALSE(console.takeBreak());
}

TEST_F(PlatformTest, BufferedInputHonoursTheMaximumAndAnswersAnEmptyLineAtTheEnd) {
  start("hello world\r\r");
  // The first byte is the room for the text with its CR: 6 leaves five characters. The service
  // puts the count without the CR in the second byte and the text from the third on, so "hello
  // world" gives 5 and "hello" with its CR, and " world" is dropped.
  uint8_t record[16] = {6};
  p().bufferedInput(record);
  EXPECT_EQ(record[1], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 2), 6), "hello\r");
  EXPECT_FALSE(p().consoleInputEnded()) << "a line is left";
  p().bufferedInput(record);
  EXPECT_EQ(record[1], 0);
  p().bufferedInput(record);
  EXPECT_EQ(record[1], 0);
  EXPECT_EQ(record[2], '\r');
  EXPECT_TRUE(p().consoleInputEnded());
  EXPECT_EQ(p().readKeyNoBreak(), '\r') << "a key read at the end answers Enter";
  EXPECT_NE(p().keyWaiting(), 0);
}

TEST_F(PlatformTest, ALastLineWithoutItsEndIsTypedAndTheEndFollows) {
  start("dir");
  uint8_t record[16] = {10};
  p().bufferedInput(record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 2), record[1]), "dir");
  EXPECT_TRUE(p().consoleInputEnded()) << "nothing is left after the last line";
}

TEST_F(PlatformTest, KeysAndLinesAskedForEverAfterTheEndEndTheProcess) {
  start("a");
  EXPECT_EQ(p().readKeyEcho(), 'a');
  int answered = 0;
  uint8_t record[16] = {10};
  try {
    // The bound only keeps a failing run from going on for ever; the loop is meant to be left by
    // the exception.
    while (answered < 100000) {
      // Lines and keys count alike: a question that takes either is answered as Enter.
      if (answered % 2 == 0) {
        EXPECT_EQ(p().readKeyWithBreak(), '\r');
      } else {
        p().bufferedInput(record);
        EXPECT_EQ(record[1], 0);
      }
      // Reached only when the question was answered, so the one that throws is not counted.
      ++answered;
    }
    ADD_FAILURE() << "a question repeated on Enter would never end";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_GE(answered, 10) << "a few answers of Enter come first";
}

// The handler has no arguments, so it counts in a variable outside the test, which must be set
// back to 0 before use.
int breaks = 0;
bool countBreak() {
  ++breaks;
  // False lets the program go on after the break; endProgram below answers true and ends it.
  return false;
}

TEST_F(PlatformTest, CtrlCReachesTheBreakHandler) {
  breaks = 0;
  // Each Ctrl-C has its own use: the first is the break getDate finds, the second is read as a
  // key, the third interrupts "typed", and the last waits for the final key read, which then meets
  // the end of the input and answers Enter.
  start(
      "\x03"
      "\x03"
      "typed\x03"
      "again\r\x03");
  p().setBreakHandler(&countBreak);
  p().setBreakChecking(0);
  p().getDate();
  EXPECT_EQ(breaks, 0) << "without extended checking only console calls look";
  p().setBreakChecking(1);
  p().getDate();
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(p().readKeyNoBreak(), 0x03) << "07h takes Ctrl-C as a key";
  uint8_t record[32] = {20};
  p().bufferedInput(record);
  EXPECT_EQ(breaks, 2) << "interrupted, then read afresh";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 2), record[1]), "again");
  EXPECT_EQ(console().output(), "typed^C\r\nagain\r");
  EXPECT_EQ(p().readKeyWithBreak(), '\r') << "the Ctrl-C waiting was taken as a break on entry";
  EXPECT_EQ(breaks, 3);
}

bool endProgram() { return true; }

TEST_F(PlatformTest, ABreakHandlerAskingToEndTheProgramEndsIt) {
  start("\x03");
  p().setBreakHandler(&endProgram);
  // Merely asking whether a key waits looks for a break, so no read is needed to end the program.
  EXPECT_THROW(p().keyWaiting(), ProcessExit);
}

TEST_F(PlatformTest, KeyReadWithEchoShowsTheKey) {
  start("k");
  EXPECT_EQ(p().readKeyEcho(), 'k');
  EXPECT_EQ(console().output(), "k");
}

TEST(TerminalOutput, TranslatesTheHostSequencesOnly) {
  // Carries an ESC left at the end of one call over to the next, so the same variable must go to
  // every call for one stream.
  bool pending = false;
  EXPECT_EQ(TerminalOutput::translate("\x1b"
                                      "Ea\x1bpb\x1bqc",
                                      9, pending),
            "\x1b[H\x1b[2Ja\x1b[7mb\x1b[27mc");
  // ESC [ is not a host sequence and passes unchanged. Of the two ESCs that follow, the first
  // passes as it is and the second joins the E to clear the screen.
  EXPECT_EQ(TerminalOutput::translate("\x1b[1m\x1b\x1b"
                                      "E",
                                      7, pending),
            "\x1b[1m\x1b\x1b[H\x1b[2J");
  // The last ESC is held back, since only the next byte tells whether it needs translating.
  EXPECT_EQ(TerminalOutput::translate("x\x1b", 2, pending), "x");
  EXPECT_TRUE(pending);
  EXPECT_EQ(TerminalOutput::translate("p", 1, pending), "\x1b[7m") << "an ESC split across writes";
}

// The line the cursor is on after each series of writes: an ESC takes the byte after it (a CR
// or LF so taken ends no line), a backspace takes back a character, control bytes show nothing.
TEST(TerminalOutput, TheCurrentLineIsWhatFollowsTheLastLineEnd) {
  struct Case {
    std::vector<std::string> writes;
    const char* line;
  };
  // In "ab\bc\td" the backspace takes away the b and the tab adds nothing, which leaves "acd". In
  // the row with "c\n" the line runs on from one write to the next until the LF ends it.
  const Case cases[] = {
      {{"one\r\ntwo"}, "two"},
      {{"one\r\n"}, ""},
      {{"ab", "c\n", "de"}, "de"},
      {{"abc\x1b\r"}, "abc"},           // the ESC takes the CR
      {{"abc\x1b\x1b\rde"}, "de"},      // the first ESC takes the second
      {{"a\rb\x1b\x1b\x1b\nc"}, "bc"},  // three ESCs: the last takes the LF
      {{"x\ry\x1b"}, "y"},              // an ESC at the end takes nothing
      {{"ab\bc\td"}, "acd"},
      {{"abc", "\b\b\bxy"}, "xy"},
      {{"\x1bpname\x1bq:"}, "name:"},
  };
  for (const Case& c : cases) {
    const int sink = open("/dev/null", O_WRONLY);
    // A new output for each case, so no line or unfinished ESC is carried over from the case
    // before.
    TerminalOutput output(sink, false);
    for (const std::string& bytes : c.writes) output.write(bytes.data(), bytes.size());
    EXPECT_EQ(output.currentLine(), c.line) << c.writes.front();
    close(sink);
  }
}

}  // namespace
}  // namespace zebsh::platform::testing
