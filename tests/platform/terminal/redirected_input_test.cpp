// The key and line services with standard input led to a file or a device: they read it, and
// the console only when handle 0 is the console again; at the end nothing waits.
#include <vector>

#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

constexpr uint8_t ctrlZ = 0x1A;

class RedirectedInputTest : public PlatformTest {
 protected:
  // Handle 0 becomes a duplicate of the opened file or device, as the shell's "<" makes it.
  void leadStandardInput(const char* path) {
    const int16_t handle = p().openFile(path, 0);
    ASSERT_GE(handle, 0) << path;
    ASSERT_EQ(p().forceDuplicate(static_cast<uint16_t>(handle), 0), 0);
    p().closeFile(static_cast<uint16_t>(handle));
  }
  void leadStandardInputFrom(const std::string& bytes) {
    write(c_ / "in.txt", bytes);
    leadStandardInput("in.txt");
  }

  std::string line(uint8_t capacity = 16) {
    uint8_t record[260] = {capacity};
    p().bufferedInput(record);
    EXPECT_EQ(record[2 + record[1]], '\r') << "the text ends with CR";
    return std::string(reinterpret_cast<char*>(record + 2), record[1]);
  }
};

TEST_F(RedirectedInputTest, LinesEndAtCrAndTheEndOfTheFile) {
  struct Case {
    const char* file;
    uint8_t capacity;
    std::vector<std::string> lines;  // three lines read one after another
  };
  const Case cases[] = {
      {"24-12-80\r\nj\r\n", 16, {"24-12-80", "j", ""}},
      {"a\rb", 16, {"a", "b", ""}},  // the byte after a lone CR is not lost
      {"abc\r", 16, {"abc", "", ""}},
      {"abcdef\rxy\r", 4, {"abc", "xy", ""}},  // beyond the maximum: dropped
      {"lone\nlf\r\n", 16, {"lone\nlf", "", ""}},
      {"", 16, {"", "", ""}},
  };
  for (const Case& c : cases) {
    start("typed\r");
    leadStandardInputFrom(c.file);
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i) got.push_back(line(c.capacity));
    EXPECT_EQ(got, c.lines) << c.file;
    EXPECT_EQ(p().readKeyNoBreak(), ctrlZ) << "nothing read twice, nothing left: " << c.file;
    p().swapHandleEntry(0, 1);
    EXPECT_EQ(line(), "typed") << "the console's own input waited: " << c.file;
  }
}

// The shell ends at the end of its own input only: a redirected file at its end is no console
// whose input ended, even when the console has nothing left either.
TEST_F(RedirectedInputTest, TheEndOfARedirectedFileIsNotTheEndOfTheConsole) {
  start("");
  leadStandardInputFrom("");
  EXPECT_EQ(line(), "");
  EXPECT_FALSE(p().consoleInputEnded());
  p().swapHandleEntry(0, 1);
  EXPECT_EQ(line(), "");
  EXPECT_TRUE(p().consoleInputEnded());
}

TEST_F(RedirectedInputTest, KeysAreTheBytesAndTheEndAnswersCtrlZAtOnce) {
  start("k");
  leadStandardInputFrom("j\r\nn");
  EXPECT_NE(p().keyWaiting(), 0);
  EXPECT_EQ(p().readKeyWithBreak(), 'j');
  EXPECT_EQ(p().readKeyNoBreak(), '\r');
  EXPECT_EQ(p().readKeyNoBreak(), '\n');
  EXPECT_EQ(p().readKeyEcho(), 'n');
  for (int i = 0; i < 500; ++i) ASSERT_EQ(p().readKeyNoBreak(), ctrlZ) << "read " << i << " past the end";
  EXPECT_NE(p().keyWaiting(), 0) << "nobody waits for a key at the end";
  EXPECT_EQ(line(), "") << "a line read at the end ends";
  EXPECT_EQ(console().output(), "n\r") << "01h's echo and the empty line's CR";
  p().swapHandleEntry(0, 1);
  EXPECT_EQ(p().readKeyNoBreak(), 'k') << "the console again";
}

TEST_F(RedirectedInputTest, EchoGoesToStandardOutput) {
  start();
  leadStandardInputFrom("24-12-80\r\n");
  const int16_t out = p().createFile("out.txt", 0);
  ASSERT_GE(out, 0);
  ASSERT_EQ(p().forceDuplicate(static_cast<uint16_t>(out), 1), 0);
  p().closeFile(static_cast<uint16_t>(out));
  EXPECT_EQ(line(), "24-12-80");
  p().closeFile(1);
  p().swapHandleEntry(1, 1);
  EXPECT_EQ(read(c_ / "out.txt"), "24-12-80\r");
  EXPECT_EQ(console().output(), "");
}

int breaks = 0;
bool countBreak() {
  ++breaks;
  return false;
}

TEST_F(RedirectedInputTest, CtrlCInTheFileIsABreakWhereTheServiceLooksForOne) {
  breaks = 0;
  start();
  p().setBreakHandler(&countBreak);
  leadStandardInputFrom(
      "ab\x03"
      "cd\r\x03\x03");
  EXPECT_EQ(line(), "cd") << "interrupted, then read afresh";
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(console().output(), "ab^C\r\ncd\r");
  EXPECT_EQ(p().readKeyNoBreak(), 0x03) << "07h takes Ctrl-C as a key";
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(p().readKeyWithBreak(), 0x03);
  EXPECT_EQ(breaks, 2);
}

TEST_F(RedirectedInputTest, ADeviceEndsAtItsCtrlZ) {
  for (const char* device : {"NUL", "PRN"}) {
    start();
    leadStandardInput(device);
    EXPECT_EQ(p().readKeyNoBreak(), ctrlZ) << device;
    EXPECT_EQ(line(), "") << device;
  }
  write(fs::path(config.auxFile), "j\rrest");
  start();
  leadStandardInput("AUX");
  EXPECT_EQ(line(), "j");
  EXPECT_EQ(p().readKeyNoBreak(), 'r') << "nothing after the CR is lost";
}

TEST_F(RedirectedInputTest, ConInputIsTheConsoleStill) {
  start("typed\r");
  leadStandardInput("CON");
  EXPECT_EQ(line(), "typed");
}

}  // namespace
}  // namespace zebsh::platform::testing
