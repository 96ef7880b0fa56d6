// What the file commands hand to the host, seen through the fake host: the text CD passes on,
// the password on every name that is opened, deleted or renamed, and DIR's listing of an entry
// without a date and of a drive whose free space cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/listing.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace zebsh::testing {
namespace {

bool called(const FakeHost& host, const std::string& call) {
  return std::find(host.dosCalls.begin(), host.dosCalls.end(), call) != host.dosCalls.end();
}

TEST(CdHostText, TheWholeTextGoesOnLowerCasedWithThePointOfTheAssignmentForm) {
  struct Case {
    const char* argument;
    const char* handed;
  };
  const Case cases[] = {
      {"B:\\WORK", "b:\\work"}, {"X:=Y:", "x:=y:."},  // the current directory of Y
      {"X:=", "x:="},           {"e: =C:", "e: =c:."}, {"=A:", "=a:."}, {"X:=Y:\\Sub", "x:=y:\\sub"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.dosResult = 0;
    std::string argument = c.argument;
    changeDirectoryCommand(argument.data(), argument.data());
    EXPECT_EQ(host.dosCalls, std::vector<std::string>{std::string("cd ") + c.handed}) << c.argument;
    EXPECT_EQ(host.output(), "") << c.argument;
  }
}

// The fake finds FOUND.TXT for every search; the password typed with the pattern must reach the
// host with the found name.
TEST(PasswordHostNames, EveryNameHandedToTheHostCarriesThePassword) {
  struct Case {
    CommandHandler handler;
    const char* argument;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {typeCommand, "*.txt;pw", {"open FOUND.TXT;pw 0"}},
      {deleteCommand, "*.txt;pw", {"delete FOUND.TXT;pw"}},
      // A name without wildcards is first deleted as typed, then found and tried again.
      {deleteCommand, "a.txt;pw", {"delete a.txt;pw", "delete FOUND.TXT;pw"}},
      {renameCommand, "*.txt;pw *.bak", {"rename FOUND.TXT;pw FOUND.bak"}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.attributes["A.TXT;PW"] = 0;
    std::string argument = c.argument;
    c.handler(argument.data(), argument.data());
    for (const std::string& call : c.calls) {
      EXPECT_TRUE(called(host, call))
          << c.argument << ": " << call << " in " << ::testing::PrintToString(host.dosCalls);
    }
    EXPECT_EQ(host.output().find("pw"), std::string::npos) << c.argument << ": " << host.output();
  }
}

TEST(DirHostRecord, AnEntryWithoutADateEndsAfterItsSize) {
  FakeHost host;
  shell.currentDrive = 2;
  host.freeInfo = {2, 10, 512, 100};
  char argument[] = "";
  dirCommand(argument, argument);
  // The fake answers the label search with FOUND.TXT as well.
  EXPECT_EQ(host.output(), dirHeader('C', "FOUND.TXT") + longEntry("FOUND", "TXT", sizeColumn(0), "") +
                               summary(1, 2 * 512 * 10));
}

TEST(DirHostRecord, FreeSpaceThatCannotBeReadEndsTheListingWithoutASummary) {
  FakeHost host;  // its free-space answer is that of an invalid drive
  shell.currentDrive = 2;
  char argument[] = "";
  dirCommand(argument, argument);
  EXPECT_EQ(host.output(), dirHeader('C', "FOUND.TXT") + longEntry("FOUND", "TXT", sizeColumn(0), "") +
                               "Katalogsti ikke fundet");
  EXPECT_TRUE(shell.newlineOwed);
}

}  // namespace
}  // namespace zebsh::testing
