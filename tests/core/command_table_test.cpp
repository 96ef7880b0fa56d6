// The command table's lookup: every word finds its own row, and words that are no command
// (prefixes, longer words, one letter off, upper case, empty) find none.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatch.h"

namespace zebsh {
namespace {

TEST(CommandTable, EveryWordFindsItsOwnRow) {
  for (int row = 0; row < commandTableSize; ++row) {
    EXPECT_EQ(findCommand(commandTable[row].name), &commandTable[row]) << commandTable[row].name;
  }
}

TEST(CommandTable, WordsThatAreNoCommandFindNone) {
  for (int row = 0; row < commandTableSize; ++row) {
    const std::string name = commandTable[row].name;
    std::string changed = name;
    changed.back() = static_cast<char>(changed.back() == 'z' ? 'y' : changed.back() + 1);
    const std::string misses[] = {name + "x", name.substr(0, name.size() - 1) + "\xE6", changed, "X" + name};
    for (const std::string& miss : misses) {
      const CommandEntry* found = findCommand(miss.c_str());
      // Some of these are words of other rows ("md" one off is "me", no row; "era" + "q" is one).
      if (found != nullptr) {
        EXPECT_EQ(found->name, miss) << name;
      }
    }
  }
  EXPECT_EQ(findCommand(""), nullptr);
  EXPECT_EQ(findCommand("VER"), nullptr);  // the dispatcher lowers the word first
}

}  // namespace
}  // namespace zebsh
