// What a new user reads and runs: the manual page, --help, the README's quick tour and the
// install rules. Each test runs the built program or the real tools on them, so that a page or a
// README that no longer fits the program fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/option_names.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using zebsh::testing::optionNames;

const fs::path sourceDir = ZEBSH_SOURCE_DIR;
const fs::path binary = ZEBSH_BINARY;

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a command line with sh; its standard output (and standard error when asked).
CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool manAvailable() { return std::system("command -v man >/dev/null 2>&1") == 0; }

// The page as man shows it on an 80-column terminal; warnings of the formatter come along.
CommandResult renderedManualPage() {
  return run("LC_ALL=C MANWIDTH=80 man -l " + quoted(sourceDir / "doc/zebsh.1") + " 2>&1");
}

TEST(ManualPage, RendersWithoutWarnings) {
  if (!manAvailable()) GTEST_SKIP() << "man is not installed (tools/deps.sh installs man-db)";
  const CommandResult page = renderedManualPage();
  ASSERT_EQ(page.status, 0) << page.output;
  EXPECT_EQ(page.output.find("warning"), std::string::npos) << page.output;
  for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "DRIVES", "FORMATS", "COMMANDS", "CONSOLE",
                              "EXIT STATUS", "FILES", "EXAMPLES"}) {
    EXPECT_NE(page.output.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  }
  std::istringstream lines(page.output);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(ManualPage, NamesEveryOptionThatHelpNames) {
  if (!manAvailable()) GTEST_SKIP() << "man is not installed (tools/deps.sh installs man-db)";
  const CommandResult help = run(quoted(binary) + " --help");
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> inHelp = optionNames(help.output);
  ASSERT_GT(inHelp.size(), 20u) << help.output;
  const std::set<std::string> inPage = optionNames(renderedManualPage().output);
  for (const auto& name : inHelp) EXPECT_TRUE(inPage.count(name)) << name << " is missing from zebsh.1";
}

TEST(QuickTour, TheReadmesCommandsRunAsPasted) {
  std::istringstream readme(slurp(sourceDir / "README.md"));
  std::string script;
  bool inTour = false, inBlock = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) inTour = line == "## Quick tour";
    if (!inTour) continue;
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      continue;
    }
    if (inBlock) script += line + "\n";
  }
  ASSERT_FALSE(script.empty()) << "README.md has no quick tour in a ``` block";

  const fs::path root = zebsh::testing::makeTemporaryDirectory("zebsh-tour");
  std::ofstream(root / "tour.sh") << script;
  // A fresh user: the program on PATH, nothing of its own yet, no terminal.
  const CommandResult tour =
      run("cd " + quoted(root) + " && env HOME=" + quoted(root / "home") +
          " XDG_DATA_HOME= XDG_RUNTIME_DIR=" + quoted(root / "run") +
          " PATH=" + quoted(binary.parent_path()) + ":\"$PATH\" bash -e tour.sh < /dev/null 2>&1");
  EXPECT_EQ(tour.status, 0) << script << tour.output;
  EXPECT_EQ(tour.output.find("Kommando findes ikke"), std::string::npos) << tour.output;
  EXPECT_EQ(tour.output.find("zebsh:"), std::string::npos) << tour.output;
  // DIR of the image lists the copy; TYPE shows it from the command line and in the session.
  EXPECT_NE(tour.output.find("HELLO    TXT"), std::string::npos) << tour.output;
  std::size_t shown = 0;
  for (auto at = tour.output.find("Hej fra Linux"); at != std::string::npos;
       at = tour.output.find("Hej fra Linux", at + 1))
    ++shown;
  EXPECT_GE(shown, 2u) << tour.output;
  zebsh::testing::removeTree(root);
}

TEST(Install, PutsTheProgramInBinAndTheManualPageInMan1) {
  const fs::path prefix = zebsh::testing::makeTemporaryDirectory("zebsh-install");
  const CommandResult install =
      run("cmake --install " + quoted(binary.parent_path()) + " --prefix " + quoted(prefix) + " 2>&1");
  ASSERT_EQ(install.status, 0) << install.output;
  const CommandResult version = run(quoted(prefix / "bin/zebsh") + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("zebsh ", 0), 0u) << version.output;
  EXPECT_EQ(slurp(prefix / "share/man/man1/zebsh.1"), slurp(sourceDir / "doc/zebsh.1"));
  zebsh::testing::removeTree(prefix);
}

// The Debian package holds what the install rules install, and names the shared libraries the
// program needs, so that dpkg brings them onto a fresh machine.
TEST(Install, TheDebianPackageHoldsTheProgramAndItsManualPageAndNamesItsLibraries) {
  if (std::system("command -v cpack >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "cpack or dpkg-deb is not installed";
  }
  const fs::path out = zebsh::testing::makeTemporaryDirectory("zebsh-package");
  const CommandResult made =
      run("cd " + quoted(binary.parent_path()) + " && cpack -G DEB -B " + quoted(out) + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  fs::path package;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") package = entry.path();
  }
  ASSERT_FALSE(package.empty()) << made.output;
  const CommandResult depends = run("dpkg-deb -f " + quoted(package) + " Depends");
  // A program linked wholly static (where the building machine has the archives) loads nothing.
  const bool dynamic = run("ldd " + quoted(binary) + " >/dev/null 2>&1").status == 0;
  if (dynamic) {
    EXPECT_NE(depends.output.find("libc6"), std::string::npos) << depends.output;
  }
  const CommandResult unpacked = run("dpkg-deb -x " + quoted(package) + " " + quoted(out / "root") + " && " +
                                     quoted(out / "root/usr/bin/zebsh") + " --version");
  EXPECT_EQ(unpacked.status, 0);
  EXPECT_EQ(unpacked.output.rfind("zebsh ", 0), 0u) << unpacked.output;
  // Every shared library the packaged program loads comes from a package it depends on (which
  // libraries those are depends on what is linked statically on the building machine).
  const CommandResult owners =
      run("for library in $(ldd " + quoted(out / "root/usr/bin/zebsh") +
          " | awk '/=>/ { print $3 }'); do"
          " owner=$({ dpkg -S \"$library\" || dpkg -S \"$(readlink -f \"$library\")\"; } 2>/dev/null |"
          " head -n 1 | cut -d: -f1); echo \"${owner:-no package holds $library}\"; done");
  ASSERT_EQ(owners.status, 0);
  std::istringstream packages(owners.output);
  for (std::string name; std::getline(packages, name);) {
    EXPECT_NE(depends.output.find(name), std::string::npos) << name << ": " << depends.output;
  }
  const CommandResult manual = run("gzip -dc " + quoted(out / "root/usr/share/man/man1/zebsh.1.gz"));
  EXPECT_EQ(manual.output, slurp(sourceDir / "doc/zebsh.1"));
  EXPECT_NE(slurp(out / "root/usr/share/doc/zebsh/copyright").find("Copyright:"), std::string::npos);
  const CommandResult changelog = run("gzip -dc " + quoted(out / "root/usr/share/doc/zebsh/changelog.gz"));
  EXPECT_EQ(changelog.output.rfind("zebsh (", 0), 0u) << changelog.output;
  // Debian's own checker finds no error (warnings are allowed).
  if (std::system("command -v lintian >/dev/null 2>&1") == 0) {
    const CommandResult checked = run("lintian --tag-display-limit 0 " + quoted(package) + " 2>/dev/null");
    EXPECT_EQ(checked.output.find("E: "), std::string::npos) << checked.output;
  }
  zebsh::testing::removeTree(out);
}

}  // namespace
