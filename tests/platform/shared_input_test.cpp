// Whole zebsh processes in the scripts of a Linux shell: standard input is theirs only as far as
// they read it, so what comes after them in a script or a loop reads on from there, whether the
// input is a pipe or a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

class SharedInput : public ::testing::Test {
 protected:
  SharedInput() : root_(zebsh::testing::makeTemporaryDirectory("zebsh-input")) {
    fs::create_directory(root_ / "c");
    // ./z is zebsh on a drive and a host directory of its own.
    std::ofstream(root_ / "z") << "exec '" << ZEBSH_BINARY << "' --host-dir q --drive C=c \"$@\"\n";
  }
  ~SharedInput() override { zebsh::testing::removeTree(root_); }

  // What the script printed in sh, with the CR of zebsh's line ends taken out.
  std::string script(const std::string& text) const {
    std::ofstream(root_ / "script") << text << "\n";
    const std::string command = "cd '" + root_.string() + "' && sh script 2>&1 | tr -d '\\r' > out.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
    return zebsh::testing::readFile(root_ / "out.txt");
  }

  fs::path root_;
};

TEST_F(SharedInput, WhatZebshDoesNotReadIsLeftForTheNextReader) {
  struct Case {
    const char* script;
    const char* printed;
  };
  const Case cases[] = {
      // A /C run that asks for no input reads none.
      {"printf \"abc\\n\" | (sh z /C ver >/dev/null; cat)", "abc\n"},
      {"printf \"abc\\n\" >in; (sh z /C ver >/dev/null; cat) <in", "abc\n"},
      {"printf \"a\\nb\\nc\\n\" | while read f; do sh z /C echo $f; done", "a\nb\nc\n"},
      {"printf \"a\\nb\\nc\\n\" >in; while read f; do sh z /C echo $f; done <in", "a\nb\nc\n"},
      // A command that reads one line takes that line alone.
      {"printf \"\\nafter\\n\" | (sh z /C date >/dev/null; cat)", "after\n"},
      {"printf \"\\nafter\\n\" >in; (sh z /C date >/dev/null; cat) <in", "after\n"},
      // A session read from the input ends at its EXIT; the lines after it stay.
      {"printf \"ver\\nexit\\nrest\\n\" | (sh z >/dev/null; cat)", "rest\n"},
      {"printf \"ver\\nexit\\nrest\\n\" >in; (sh z >/dev/null; cat) <in", "rest\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(script(c.script), c.printed) << c.script;
}

}  // namespace
