// A password typed after a file name goes with every name the command hands to the file layer,
// and never into what is shown.
#include <gtest/gtest.h>

#include <string>

#include "commands/test_drives.h"
#include "support/shell_harness.h"

namespace zebsh::testing {
namespace {

TEST(PasswordTest, QuestionsAndHeadersShowNamesWithoutThePassword) {
  ShellHarness harness;
  harness.writeHostFile('C', "A.TXT", "a\n");
  harness.writeHostFile('C', "B.TXT", "b\n");
  EXPECT_EQ(harness.command("type *.txt;secret"),
            "\r\n\x1bpA.TXT:\x1bq\r\na\r\n\r\n\x1bpB.TXT:\x1bq\r\nb\r\n");
  EXPECT_EQ(harness.run("/C ren /c a.txt;secret c.txt", "j").output, "A.TXT (j/n) ? j\r\n");
  EXPECT_TRUE(hostFileExists(harness, 'C', "C.TXT"));
  EXPECT_EQ(harness.run("/C delq *.txt;secret", "jj").output, "B.TXT (j/n) ? j\r\nC.TXT (j/n) ? j\r\n");
  EXPECT_FALSE(hostFileExists(harness, 'C', "B.TXT"));
  EXPECT_FALSE(hostFileExists(harness, 'C', "C.TXT"));

  // On a ZEB drive too, and in the message for a file that stays.
  addSssdFixture(harness, 'A');
  EXPECT_EQ(harness.command("type a:locked.txt;secret"), "read-only\r\r\n");
  EXPECT_EQ(harness.command("del a:locked.txt;secret"),
            "Fil ikke slettet: a:LOCKED.TXT - Kan ikke udf|res\r\n\r\n");
}

}  // namespace
}  // namespace zebsh::testing
