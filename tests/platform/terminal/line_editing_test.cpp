// The parts of the terminal's line editor that need no terminal: the DOS template, the keys told
// apart from the terminal's sequences, bytes kept through wide characters, and the history file.
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <sstream>

#include "platform/terminal/line_history.h"
#include "platform/terminal/line_template.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/wide_text.h"
#include "support/temp_directory.h"

namespace zebsh::platform {
namespace {

// Keys on the template "copy a.txt b:": what each step puts into the line.
TEST(LineTemplate, TheKeysCopyAndSkipFromThePlaceThatTypingMoves) {
  LineTemplate t;
  const struct {
    const char* keys;  // 1 2x 3 4x: F1, F2 x, F3, F4 x; i toggles insert; t types; b rubs out
    const wchar_t* line;
  } cases[] = {
      {"1 1 1", L"cop"},
      {"3", L"copy a.txt b:"},
      {"2.", L"copy a"},              // up to the dot
      {"2c", L""},                    // the "c" under the place does not count
      {"2z", L""},                    // no z: nothing
      {"4a 3", L"a.txt b:"},          // skipped "copy "
      {"t t t t 3", L" a.txt b:"},    // four typed characters stepped over "copy"
      {"i t t 3", L"copy a.txt b:"},  // in insert mode typing leaves the place
      {"1 1 b 3", L"copy a.txt b:"},  // a rub-out steps back; the line lost a character
      {"3 1", L"copy a.txt b:"},      // nothing beyond the end
  };
  for (const auto& c : cases) {
    t.start(L"copy a.txt b:");
    std::wstring line;
    std::istringstream keys(c.keys);
    for (std::string key; keys >> key;) {
      switch (key[0]) {
        case '1':
          line += t.copyOne();
          break;
        case '2':
          line += t.copyUpTo(static_cast<wchar_t>(key[1]));
          break;
        case '3':
          line += t.copyRest();
          break;
        case '4':
          t.skipUpTo(static_cast<wchar_t>(key[1]));
          break;
        case 'i':
          t.toggleInsert();
          break;
        case 't':
          t.typed();
          break;
        case 'b':
          line.pop_back();
          t.rubbedOut();
          break;
      }
    }
    EXPECT_EQ(line, c.line) << c.keys;
  }
}

TEST(TerminalKeys, SequencesOfTheDosKeysAndTheCursorKeys) {
  const struct {
    const char* sequence;
    TerminalKey key;
  } cases[] = {
      {"\033OP", TerminalKey::f1},         {"\033[11~", TerminalKey::f1}, {"\033[[A", TerminalKey::f1},
      {"\033OQ", TerminalKey::f2},         {"\033OR", TerminalKey::f3},   {"\033[14~", TerminalKey::f4},
      {"\033[15~", TerminalKey::f5},       {"\033[17~", TerminalKey::f6}, {"\033[2~", TerminalKey::insert},
      {"\033[A", TerminalKey::up},         {"\033OB", TerminalKey::down}, {"\033[3~", TerminalKey::deleteKey},
      {"\033[18~", TerminalKey::unknown},   // F7
      {"\033[24~", TerminalKey::unknown},   // F12
      {"\033[5~", TerminalKey::unknown},    // Page Up
      {"\033[1;5C", TerminalKey::unknown},  // Ctrl-Right
      {"\033x", TerminalKey::unknown},      // Alt-x
  };
  for (const auto& c : cases) {
    const std::string sequence = c.sequence;
    EXPECT_EQ(keyOfSequence(sequence), c.key) << sequence.substr(1);
    // Whole only at its last byte, so the reader takes exactly the sequence.
    EXPECT_TRUE(sequenceComplete(sequence)) << sequence.substr(1);
    for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
      EXPECT_FALSE(sequenceComplete(sequence.substr(0, cut))) << sequence.substr(1) << " cut at " << cut;
    }
  }
}

TEST(WideText, EveryByteComesBackAsTheTerminalSentIt) {
  const std::string samples[] = {"plain",
                                 "caf\xC3\xA9",
                                 "latin-1 \xE9t\xE9",
                                 "cut \xC3",
                                 "\xFF\xFE\x80",
                                 "\xC3"
                                 "a"};
  for (const char* locale : {"C", "C.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, locale) == nullptr) continue;
    for (const auto& bytes : samples)
      EXPECT_EQ(bytesOfWide(wideOfBytes(bytes)), bytes) << locale << ": " << bytes;
  }
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
    EXPECT_EQ(wideOfBytes("caf\xC3\xA9"), L"caf\u00e9") << "one character to edit";
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(LineHistoryFile, TwoSessionsBothKeepTheirLinesAndALongFileIsCut) {
  const auto root = testing::makeTemporaryDirectory("zebsh-history");
  const std::string path = (root / "history").string();
  LineHistoryFile first(path), second(path);
  EXPECT_TRUE(first.load(10).empty()) << "no file yet";
  first.append("dir");
  second.append("ver");
  first.append("type caf\xC3\xA9.txt");
  first.append("");
  EXPECT_EQ(second.load(10), (std::vector<std::string>{"dir", "ver", "type caf\xC3\xA9.txt"}));
  EXPECT_EQ(second.load(2), (std::vector<std::string>{"ver", "type caf\xC3\xA9.txt"}));

  for (int i = 0; i < 100; ++i) first.append("echo " + std::to_string(i));
  const auto last = first.load(5);
  ASSERT_EQ(last.size(), 5u);
  EXPECT_EQ(last.back(), "echo 99");
  EXPECT_EQ(LineHistoryFile(path).load(1000), last) << "the file was cut to what was read";
  testing::removeTree(root);
}

}  // namespace
}  // namespace zebsh::platform
