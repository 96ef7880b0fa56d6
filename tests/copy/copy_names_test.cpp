// How COPY splits its argument into names: the delimiters, the blanks and switches that belong
// to a name, and the count that chooses between copy and join.
#include "commands/copy_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/copy_devices.h"
#include "core/startup.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

struct SplitCase {
  std::string text;
  std::vector<std::string> names;  // each name with its blanks and switches, as split
  std::string delimiters;          // the delimiter after each name ('0' for the end)
};

class CopyNameSplitting : public ::testing::TestWithParam<SplitCase> {
 protected:
  void SetUp() override { resetShellState(); }
};

TEST_P(CopyNameSplitting, SplitsAndCountsAlike) {
  const SplitCase& c = GetParam();
  std::string text = c.text;
  std::vector<std::string> names;
  std::string delimiters;
  for (char* p = skipBlanks(text.data()); *p != 0;) {
    const CopyName name = splitCopyName(p);
    names.emplace_back(name.start, name.length);
    delimiters += name.delimiter == 0 ? '0' : name.delimiter;
    p = name.next;
  }
  EXPECT_EQ(names, c.names);
  EXPECT_EQ(delimiters, c.delimiters);
  const CopyNameCount count = countCopyNames(text.data());
  EXPECT_EQ(count.count, c.names.size());
  if (!c.names.empty()) {
    EXPECT_EQ(std::string(count.last).substr(0, c.names.back().size()), c.names.back());
  }
  EXPECT_EQ(text, c.text) << "splitting must leave the argument as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Names, CopyNameSplitting,
    ::testing::Values(SplitCase{"a.txt", {"a.txt"}, "0"}, SplitCase{"a.txt b.txt", {"a.txt ", "b.txt"}, " 0"},
                      SplitCase{"a+b c", {"a", "b ", "c"}, "+ 0"},
                      // the plus is stepped over with the blanks after it
                      SplitCase{"a + b", {"a ", "b"}, "+0"},
                      // a switch after blanks belongs to the name before it; one inside a name is part of it
                      SplitCase{"a.txt /b + b.txt/a c", {"a.txt /b ", "b.txt/a ", "c"}, "+ 0"},
                      // the touch form: two empty names after the plus
                      SplitCase{"x+,,", {"x", "", ""}, "+,,"}, SplitCase{"a=b", {"a", "b"}, "=0"},
                      SplitCase{"a+", {"a"}, "+"}, SplitCase{"  ", {}, ""},
                      // a control character ends a name like a blank
                      SplitCase{"a\x01"
                                "b",
                                {"a\x01", "b"},
                                " 0"}));

TEST(CopyDevices, NamesWithAndWithoutColon) {
  resetShellState();
  CopyState state;
  for (const char* device : {"con", "prn", "lpt1", "aux", "com1", "nul"}) {
    std::string bare = device;
    std::string colon = bare + ":";
    EXPECT_TRUE(isDeviceName(bare.data(), state)) << device;
    EXPECT_TRUE(isDeviceName(colon.data(), state)) << device;
    EXPECT_STREQ(colon.c_str(), bare.c_str()) << "the colon is dropped";
  }
  EXPECT_EQ(state.deviceIndex, 5);
  std::string aux = "aux:";
  ASSERT_TRUE(isDeviceName(aux.data(), state));
  EXPECT_EQ(state.deviceIndex, deviceAux);
  for (const char* other : {"CON", "con.txt", "co", "lpt2", "", "nul::"}) {
    std::string name = other;
    EXPECT_FALSE(isDeviceName(name.data(), state)) << other;
    EXPECT_EQ(name, other);
  }
  EXPECT_TRUE(pathNamesDevice("c:prn"));
  EXPECT_FALSE(pathNamesDevice("c:\\prn.txt"));
}

}  // namespace
}  // namespace zebsh
