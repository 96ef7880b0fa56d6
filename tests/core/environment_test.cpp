// Editing the environment block in place: the size test, the moves, and the bounds of a block
// the host hands over.
#include "shell/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "core/set_path.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh {
namespace {

using testing::FakeHost;

// A 64-byte block: an entry of L bytes (NUL included) fits while entries + L + 2 <= 64.
TEST(EnvironmentAppend, FitsExactlyWhenTwoNulsStillFollow) {
  struct Case {
    std::string existing;  // one entry of this text
    std::string added;
    int result;
  };
  const Case cases[] = {
      {"A=" + std::string(30, 'x'), "B=" + std::string(26, 'y'), 0},  // 33 + 29 + 2 = 64
      {"A=" + std::string(30, 'x'), "B=" + std::string(27, 'y'), 1},  // one byte too many
      {"", "B=" + std::string(59, 'y'), 0},                           // 62 + 2 in an empty block
      {"", "B=" + std::string(60, 'y'), 1},
  };
  for (const Case& c : cases) {
    FakeHost host;
    if (c.existing.empty()) {
      host.setEnvironment({});
    } else {
      host.setEnvironment({c.existing});
    }
    const std::string before = host.environmentEntries();
    EXPECT_EQ(appendEnvVar(c.added.c_str()), c.result) << c.added.size();
    EXPECT_EQ(host.environmentEntries(),
              c.result == 0 ? (before.empty() ? c.added : before + "|" + c.added) : before);
  }
}

TEST(EnvironmentRemove, MovesTheFollowingEntriesDown) {
  FakeHost host;
  host.setEnvironment({"A=1", "PATH=C:\\", "B=2"});
  EXPECT_EQ(removeEnvVar("PATH="), 0);
  EXPECT_EQ(host.environmentEntries(), "A=1|B=2");
  EXPECT_EQ(removeEnvVar("PATH="), 1);
  EXPECT_EQ(appendEnvVar("C=3"), 0);
  EXPECT_EQ(host.environmentEntries(), "A=1|B=2|C=3");
}

TEST(EnvironmentLookup, NamesMatchExactlyWithTheirEqualsSign) {
  FakeHost host;
  host.setEnvironment({"PATHX=no", "path=lower", "PATH=yes"});
  char value[16];
  EXPECT_EQ(getEnvVar("PATH=", value, sizeof value), 3);
  EXPECT_STREQ(value, "yes");
  EXPECT_EQ(getEnvVar("PAT=", value, sizeof value), -1);
  // A value longer than the destination is cut, with the full length still reported.
  char small[3];
  EXPECT_EQ(getEnvVar("PATHX=", small, sizeof small), 2);
  EXPECT_EQ(getEnvVar("path=", small, sizeof small), 5);
  EXPECT_STREQ(small, "lo");
}

TEST(EnvironmentLookup, ABlockWithoutItsEndIsNeverReadPastItsSize) {
  FakeHost host;
  std::fill(host.environment.begin(), host.environment.end(), 'A');  // no NUL at all
  char value[8];
  EXPECT_EQ(getEnvVar("B=", value, sizeof value), -1);
  EXPECT_EQ(getEnvEntry(1, value, sizeof value), 1);
  EXPECT_EQ(appendEnvVar("B=1"), 1);
}

TEST(EnvironmentSet, MessagesForAnUnusableAndAFullBlock) {
  FakeHost host;
  host.setEnvironment({"OLD=value"});
  EXPECT_EQ(setEnvVar("OLD=", std::string(70, 'v').c_str()), -8);
  EXPECT_EQ(host.output(), "For lidt plads i environment");
  EXPECT_TRUE(shell.newlineOwed);
  EXPECT_EQ(host.environmentEntries(), "") << "the old value is gone too";

  struct Control {
    char signature;
    uint16_t owner;
    bool usable;
  };
  for (const Control& c :
       {Control{'Z', 0x1000, true}, Control{'X', 0x1000, false}, Control{'M', 0x2222, false}}) {
    host.writes.clear();
    host.setEnvironment({"A=0"});
    host.setEnvironmentControl(c.signature, c.owner);
    EXPECT_EQ(setEnvVar("A=", "1"), c.usable ? 0 : -10) << c.signature;
    EXPECT_EQ(host.output(), c.usable ? "" : "Fejl i environment");
    char value[4];
    EXPECT_EQ(getEnvVar("A=", value, sizeof value), 1) << "lookups search even an unusable block";
    EXPECT_STREQ(value, c.usable ? "1" : "0") << c.signature;
  }
}

}  // namespace
}  // namespace zebsh
