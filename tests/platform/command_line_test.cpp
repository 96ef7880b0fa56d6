/*
 * Feeds argument lists to parseCommandLine and checks the CommandLine it fills in, along with the
 * message it returns, where an empty string means success. Accepted lines are checked field by
 * field: configuration, clock, image geometry, printed text and the tail left for the shell.
 * Refused lines need only yield some message. The last tests parse the help text itself and hold
 * its layout and option names against fixed headings and the README. Each parse fills a fresh
 * CommandLine, so no case sees settings from another.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/option_names.h"

namespace zebsh::platform {
namespace {

using zebsh::testing::optionNames;

// The arguments come by value, so putting the program name in front leaves the caller's list as it
// was. The result is the parser's message, empty when the line was accepted.
std::string parse(std::vector<const char*> args, CommandLine& line) {
  args.insert(args.begin(), "zebsh");
  return parseCommandLine(static_cast<int>(args.size()), args.data(), line);
}

TEST(CommandLine, OptionsAndTheTail) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  CommandLine line;
  // The directory has to exist, since a drive on a missing path is refused. The letter is given in
  // lower case and expected back as 'D'.
  const std::string drive = "d=" + dir + ",label=Work,ro";
  ASSERT_EQ(parse({"--drive",      drive.c_str(),
                   "--current",    "d:",
                   "--env",        "A=1",
                   "--env",        "PATH=C:\\",
                   "--env-size",   "256",
                   "--country",    "us",
                   "--switchchar", "-",
                   "--clock",      "1999-12-31T23:59",
                   "--release",    "1440",
                   "--edition",    "orto",
                   "--host-dir",   "/tmp/q",
                   "/C",           "dir",
                   "-w",           "x"},
                  line),
            "");
  ASSERT_EQ(line.config.dosDrives.size(), 1u);
  EXPECT_EQ(line.config.dosDrives[0].letter, 'D');
  EXPECT_EQ(line.config.dosDrives[0].hostDirectory, dir);
  EXPECT_EQ(line.config.dosDrives[0].label, "Work");
  EXPECT_TRUE(line.config.dosDrives[0].readOnly);
  EXPECT_EQ(line.config.currentDrive, 'D');
  EXPECT_EQ(line.config.environment, (std::vector<std::string>{"A=1", "PATH=C:\\"}));
  // Giving any --env here turns the default environment off; a line without options leaves it on,
  // as the tests of the tail check.
  EXPECT_FALSE(line.config.defaultEnvironment);
  EXPECT_EQ(line.config.environmentBytes, 256);
  EXPECT_EQ(line.config.dateFormat, 0);
  EXPECT_EQ(line.config.switchChar, '-');
  EXPECT_TRUE(line.clockGiven);
  EXPECT_EQ(line.clockStart.year, 1999);
  EXPECT_EQ(line.clockStart.minute, 59);
  // The digits are read as hexadecimal: "1440" becomes 0x1440, which is 5184 and not 1440.
  EXPECT_EQ(line.config.release, 0x1440);
  EXPECT_EQ(line.config.edition, 0);
  EXPECT_EQ(line.config.queueDirectory, "/tmp/q");
  // "-w" stands after "/C", so it goes into the tail unparsed, and the words are joined with
  // single blanks.
  EXPECT_EQ(line.tail, "/C dir -w x") << "options end at the first word of the tail";
}

// A repeatable option takes one value each time, so the tail may follow it directly.
TEST(CommandLine, TheTailMayFollowARepeatableOption) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  // The ",ro" travels with the path, so the first --zeb value reads "d=", the image's path, then
  // ",ro".
  const std::string image = std::string(ZEBSH_FIXTURE_DIR) + "/zeb/8in-sssd.img,ro";
  for (const char* option : {"--drive", "--env", "--zeb"}) {
    const std::string kind = option;
    const std::string place = kind == "--zeb" ? image : dir;
    // The two values use different letters, d and e, because naming one drive twice is an error of
    // its own.
    const std::string first = kind == "--env" ? "A=1" : "d=" + place;
    const std::string second = kind == "--env" ? "B=2" : "e=" + place;
    CommandLine line;
    ASSERT_EQ(parse({option, first.c_str(), option, second.c_str(), "/C", "dir", "a:"}, line), "") << option;
    EXPECT_EQ(line.tail, "/C dir a:") << option;
  }
}

TEST(CommandLine, AValueMayFollowTheOptionNameAfterAnEqualsSign) {
  CommandLine line;
  // Only the first equals sign parts name from value: "--env=A=1" gives the value "A=1". Both
  // spellings may be mixed, and the values keep their order.
  ASSERT_EQ(parse({"--env=A=1", "--env", "B=2", "--current=c:", "--host-dir=/tmp/q", "/C", "ver"}, line), "");
  EXPECT_EQ(line.config.environment, (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(line.config.currentDrive, 'C');
  EXPECT_EQ(line.config.queueDirectory, "/tmp/q");
  EXPECT_EQ(line.tail, "/C ver");
}

TEST(CommandLine, TheClockMayGiveSecondsAndTheReleaseIsHexadecimal) {
  CommandLine line;
  // Hexadecimal digits may mix case and carry a leading zero: "0fFf" is 0xFFF. The return code
  // "007" likewise comes out as 7.
  ASSERT_EQ(parse({"--clock", "2026-03-01T10:00:05", "--release", "0fFf", "--return-code", "007"}, line), "");
  EXPECT_EQ(line.clockStart.year, 2026);
  EXPECT_EQ(line.clockStart.day, 1);
  EXPECT_EQ(line.clockStart.hour, 10);
  EXPECT_EQ(line.clockStart.second, 5);
  EXPECT_EQ(line.config.release, 0xFFF);
  EXPECT_EQ(line.config.lastReturnCode, 7);
}

TEST(CommandLine, MkimageTakesTheGeometrySettingsOfZeb) {
  CommandLine line;
  // The format name picks the starting geometry and the settings after it replace single figures:
  // tracks becomes 40 and directory entries 128, while the 26 sectors per track come from
  // 8in-sssd.
  ASSERT_EQ(parse({"--mkimage", "x.img", "--format", "8in-sssd,tracks=40,entries=128"}, line), "");
  EXPECT_EQ(line.imageGeometry.tracks, 40);
  EXPECT_EQ(line.imageGeometry.directoryEntries, 128);
  EXPECT_EQ(line.imageGeometry.sectorsPerTrack, 26) << "the rest of the format stays";
  CommandLine named;
  // The format may also be named by the key "format" instead of standing bare in front.
  ASSERT_EQ(parse({"--mkimage", "x.img", "--format", "format=hd-4m"}, named), "");
  EXPECT_EQ(named.imageGeometry.name, "hd-4m");
}

TEST(CommandLine, DoubleDashStartsTheTail) {
  CommandLine line;
  ASSERT_EQ(parse({"--", "--drive", "x"}, line), "");
  EXPECT_EQ(line.tail, "--drive x");
  EXPECT_TRUE(line.config.defaultEnvironment);
  EXPECT_TRUE(line.config.dosDrives.empty());
  CommandLine twice;
  ASSERT_EQ(parse({"--", "--", "x"}, twice), "");
  EXPECT_EQ(twice.tail, "-- x") << "only the first \"--\" ends the options";
}

// A line that starts with its tail has no options: words after it that look like options, help
// and version included, belong to the tail, and everything else keeps its default.
TEST(CommandLine, ALineThatStartsWithTheTailHasNoOptions) {
  // Compared with a default-constructed object rather than literals, so a changed default needs no
  // change here.
  const CommandLine defaults;
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{}, ""},
      {{"/C", "ver"}, "/C ver"},
      {{"/C", "echo", "--version", "--drive", "x", "--help"}, "/C echo --version --drive x --help"},
      {{"dir", "--", "-", "--"}, "dir -- - --"},
  };
  for (const auto& [args, tail] : cases) {
    CommandLine line;
    ASSERT_EQ(parse(args, line), "") << tail;
    EXPECT_EQ(line.tail, tail);
    // Empty text shows that "--version" and "--help" inside the tail printed nothing.
    EXPECT_EQ(line.text, "") << tail;
    EXPECT_TRUE(line.config.dosDrives.empty() && line.config.zebDrives.empty()) << tail;
    EXPECT_EQ(line.config.queueDirectory, defaults.config.queueDirectory) << tail;
    EXPECT_EQ(line.config.switchChar, defaults.config.switchChar) << tail;
    EXPECT_TRUE(line.config.defaultEnvironment) << tail;
    EXPECT_FALSE(line.currentGiven || line.clockGiven || line.errorExit) << tail;
  }
}

TEST(CommandLine, BadOptionsGetAMessage) {
  // Each entry must fail alone. Drive letters clash regardless of case ("c" and "C"), the date
  // must exist (no 30 February), and "10000" is hexadecimal 0x10000, one more than sixteen bits
  // hold. The format 8in-sssd is good beside --mkimage, so its refusal alone shows that --format
  // needs that option.
  const std::vector<std::vector<const char*>> bad = {
      {"--drive", "c"},
      {"--drive", "1=/tmp"},
      {"--drive", "c=/tmp,bogus"},
      {"--drive", "c=/nonexistent/zebsh"},
      {"--drive", "c=/dev/null"},
      {"--drive", "c=/tmp", "--drive", "C=/tmp"},
      {"--current", "cd"},
      {"--env", "NOVALUE"},
      {"--env-size", "8"},
      {"--env-size", "20", "--env", "LONGNAME=LONGVALUE"},
      {"--country", "se"},
      {"--switchchar", "ab"},
      {"--clock", "1979-01-01T00:00"},
      {"--clock", "2000-02-30T00:00"},
      {"--clock", "2000-01-01 00:00"},
      {"--clock", " 2000-01-01T00:00"},
      {"--clock", "2000-01-01T00:00:"},
      {"--clock", "2000-01-01T00"},
      {"--release", "-1"},
      {"--release", "10000"},
      {"--return-code", "99999999999999999999999"},
      {"--release", "xyz"},
      {"--edition", "gold"},
      {"--unknown"},
      {"--mkimage", "x.img"},
      {"--mkimage", "x.img", "--format", "nosuch"},
      {"--mkimage", "x.img", "--format", "8in-sssd,fault=2:0:10"},
      {"--mkimage", "x.img", "--format", "8in-sssd,tracks=2"},
      {"--zeb", "a=/nonexistent/zebsh.img"},
      {"--zeb", "a=/tmp"},
      {"--current"},
      {"--current", "c", "--current", "c"},
      {"--verify=1"},
      {"--env-size", "x"},
      {"--format", "8in-sssd"},
      {"--no-stamps"},
      {"--check", "a.img", "--mkimage", "b.img"},
  };
  for (const auto& args : bad) {
    CommandLine line;
    // Only the presence of a message is checked, so its wording may change freely. The entry's
    // second word is printed only if there is one.
    EXPECT_NE(parse(args, line), "") << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
}

TEST(CommandLine, HelpVersionAndFormatsPrintText) {
  for (const char* option : {"--help", "--version", "--formats"}) {
    CommandLine line;
    ASSERT_EQ(parse({option}, line), "") << option;
    EXPECT_FALSE(line.text.empty()) << option;
  }
  CommandLine help;
  parse({"--help"}, help);
  for (const char* documented :
       {"--drive", "--zeb", "--current", "--env", "--env-size", "--country", "--switchchar", "--clock",
        "--host-dir", "--edition", "--release", "--mkimage"}) {
    EXPECT_NE(help.text.find(documented), std::string::npos) << documented;
  }
}

TEST(CommandLine, HelpHasOneUsageLineAndEveryOptionInItsGroup) {
  CommandLine help;
  ASSERT_EQ(parse({"--help"}, help), "");
  const std::string& text = help.text;
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(text.rfind("Usage: zebsh [options] [--] [command tail]\n", 0), 0u) << text;
  // The search starts at 1 to step over the "Usage:" at position 0, so a hit would be a second
  // usage line.
  EXPECT_EQ(text.find("Usage:", 1), std::string::npos) << text;
  // An option left out of the group table would show under "Other".
  EXPECT_EQ(text.find("\nOther:\n"), std::string::npos) << text;
  // Each heading must lie beyond the one before it, which fixes their order as well as their
  // presence.
  std::size_t previous = 0;
  for (const char* heading : {"\nDrives:\n", "\nIdentity of the host:\n", "\nImages:\n", "\nTesting:\n",
                              "\nGeneral:\n", "\nExamples:\n", "\nExit codes:\n"}) {
    const auto at = text.find(heading);
    ASSERT_NE(at, std::string::npos) << heading << text;
    EXPECT_GT(at, previous) << heading << " is out of order\n" << text;
    previous = at;
  }
  // The checks' ranges and dependencies stay out of the option column.
  EXPECT_EQ(text.find("Needs:"), std::string::npos) << text;
  EXPECT_EQ(text.find(":INT"), std::string::npos) << text;
}

TEST(CommandLine, TheReadmeDocumentsTheOptionsThereAre) {
  std::ifstream readme(std::string(ZEBSH_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme) << "README.md";
  std::string table;
  for (std::string row; std::getline(readme, row);) {
    // Only table rows that open with an option are collected, so options mentioned in the README's
    // running text do not count.
    if (row.rfind("| `--", 0) == 0) table += row + "\n";
  }
  CommandLine help;
  ASSERT_EQ(parse({"--help"}, help), "");
  // Equality works both ways: an option missing from the README fails, and so does one the README
  // still lists after the program has dropped it.
  EXPECT_EQ(optionNames(table), optionNames(help.text));
}

}  // namespace
}  // namespace zebsh::platform
