/*
 * Runs a list of odd copy command lines through one harness and prints each line with the shell's
 * output. No expectation checks that output, so it has to be read by eye.
 */
#include <gtest/gtest.h>
#include "copy/copy_fixture.h"
namespace zebsh::testing {
TEST(Dbg, Odd) {
  ShellHarness harness;
  harness.addZebDrive('A', "8in-sssd");
  harness.writeHostFile('C', "a.txt", "a");
  // All commands share this harness, so whatever an earlier copy changes is still there for the
  // later ones.
  for (std::string c : {"copy a.txt 1:x", "copy a.txt ]:x", "copy ,,,", "copy +", "copy ++a", "copy =", "copy /", "copy ;", "copy a.txt;",
                        "copy *.*; a:", "copy a.txt+", "copy a.txt ,", "copy a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt+a.txt z",
                        "copy \\", "copy a:", "copy a:x a:", "copy c:a.txt a:\\sub\\x", "copy a.txt a:*.*", "copy a.txt a:??????????????????.???", "copy a.txt nul+prn",
                        "copy a.txt a:.", "copy a.txt ..", "copy .. a:", "copy a.txt a:con", "copy a.txt /a/b/a d:", "copy /s/v/z/c", "copy a.txt a:x;123456789"}) {
    std::string out = harness.command(c);
    std::cout << c << " => " << out;
  }
}
}
