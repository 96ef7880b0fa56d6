// Whole zebsh processes and what they leave on the host: the standard descriptors they were
// started without, their own host directories beside each other on the defaults, pipe files
// after every way a process ends, and the option values only the host can judge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Files anywhere below the directory (none when it is not there).
std::size_t filesBelow(const fs::path& directory) {
  if (!fs::exists(directory)) return 0;
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    count += entry.is_regular_file() ? 1 : 0;
  return count;
}

std::size_t entriesIn(const fs::path& directory) {
  if (!fs::exists(directory)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// Polls a state another process brings about; false when it never came.
bool eventually(const std::function<bool()>& reached) {
  for (int i = 0; i < 500 && !reached(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return reached();
}

class ProcessLife : public ::testing::Test {
 protected:
  ProcessLife() : root_(zebsh::testing::makeTemporaryDirectory("zebsh-life")) {
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "run");
    std::ofstream big(root_ / "c" / "big.txt", std::ios::binary);
    for (int i = 0; i < 80; ++i) big << "line " << i << "\r\n";
  }
  ~ProcessLife() override {
    for (const char* file : {"pid", "feeder"}) {
      std::system(("kill -9 $(cat " + quoted(root_ / file) + " 2>/dev/null) 2>/dev/null").c_str());
    }
    zebsh::testing::removeTree(root_);
  }

  // The environment of a user of this test alone: data, runtime directory and all.
  std::string env() const {
    return "cd " + quoted(root_ / "c") + " && env HOME=" + quoted(root_ / "home") +
           " XDG_DATA_HOME=" + quoted(root_ / "data") + " XDG_RUNTIME_DIR=" + quoted(root_ / "run") + " ";
  }
  // A subshell that becomes zebsh: what is piped or redirected to it reaches zebsh.
  std::string zebsh(const std::string& options = "") const {
    return "(" + env().insert(env().find("env "), "exec ") + "'" + ZEBSH_BINARY + "' " + options + ")";
  }
  // Runs a command line; its exit status, with standard output and error in out and err.
  int run(const std::string& line) {
    const std::string command = line + " > " + quoted(root_ / "out") + " 2> " + quoted(root_ / "err");
    const int status = std::system(command.c_str());
    out = zebsh::testing::readFile(root_ / "out");
    err = zebsh::testing::readFile(root_ / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Starts a zebsh in the background that runs the line and then waits for input that never
  // comes (its feeder sleeps); its number is in the file "pid".
  void startWaiting(const std::string& options, const std::string& line) {
    const std::string command = "cd " + quoted(root_) + " && (sh -c 'printf \"" + line +
                                "\\n\"; sleep 60 & echo $! > feeder; wait' | " + zebsh(options) +
                                " > first.out 2>&1 & echo $! > pid)";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  bool firstAlive() const {
    return std::system(("kill -0 $(cat " + quoted(root_ / "pid") + ") 2>/dev/null").c_str()) == 0;
  }
  void signalFirst(const std::string& signal) const {
    ASSERT_EQ(std::system(("kill -" + signal + " $(cat " + quoted(root_ / "pid") + ")").c_str()), 0);
  }
  fs::path ownHostDirectories() const { return root_ / "run" / "zebsh"; }

  fs::path root_;
  std::string out, err;
};

// --- standard descriptors the process was started without ---

struct ClosedDescriptor {
  int fd;
  bool explicitImage;
};

class ClosedStandardDescriptor : public ProcessLife,
                                 public ::testing::WithParamInterface<ClosedDescriptor> {};

TEST_P(ClosedStandardDescriptor, NeverReachesTheImage) {
  const auto [fd, explicitImage] = GetParam();
  const fs::path image = explicitImage ? root_ / "b.img" : root_ / "data" / "zebsh" / "a.img";
  const std::string drives = explicitImage ? "--drive C=. --zeb A=" + quoted(image) : "";
  if (explicitImage) {
    ASSERT_EQ(run(zebsh("--mkimage " + quoted(image) + " --format 8in-sssd")), 0) << err;
  }
  // A file whose line would run as a command if the shell read the image as its input.
  std::ofstream(root_ / "c" / "cmd.txt", std::ios::binary) << "\r\nmd c:\\injected\r\n";
  ASSERT_EQ(run(zebsh(drives + " /C copy cmd.txt a:") + " < /dev/null"), 0) << err;
  const std::string before = zebsh::testing::readFile(image);
  ASSERT_FALSE(before.empty());

  // With input closed the shell reads lines; with output or error closed it writes them.
  const std::string tail = fd == 0 ? "" : " /C dir a:";
  const std::string redirections = fd == 0 ? " 0<&-" : " < /dev/null " + std::to_string(fd) + ">&-";
  std::system((zebsh(drives + tail) + redirections).c_str());
  EXPECT_EQ(zebsh::testing::readFile(image), before);
  EXPECT_FALSE(fs::exists(root_ / "c" / "injected"));
}

INSTANTIATE_TEST_SUITE_P(EachDescriptor, ClosedStandardDescriptor,
                         ::testing::Values(ClosedDescriptor{0, false}, ClosedDescriptor{1, false},
                                           ClosedDescriptor{2, false}, ClosedDescriptor{0, true},
                                           ClosedDescriptor{1, true}, ClosedDescriptor{2, true}));

// --- pipe files of a shared host directory ---

// MORE waits at its prompt with its pipe file open: on a read-only current drive that file is
// in the host directory's pipes/.
constexpr const char* readOnlyC = "--host-dir ../host --drive C=.,ro";

TEST_F(ProcessLife, AKilledProcessLeavesPipeFilesTheNextStartClears) {
  startWaiting(readOnlyC, "type big.txt | more");
  const fs::path pipes = root_ / "host" / "pipes";
  ASSERT_TRUE(eventually([&] { return filesBelow(pipes) == 1; }))
      << zebsh::testing::readFile(root_ / "first.out");
  // A start beside a live process leaves its files alone (it waits for the console token).
  std::system((zebsh(readOnlyC + std::string(" /C ver")) + " < /dev/null > /dev/null 2>&1").c_str());
  EXPECT_EQ(filesBelow(pipes), 1u);
  signalFirst("9");
  ASSERT_TRUE(eventually([&] { return !firstAlive(); }));
  EXPECT_EQ(filesBelow(pipes), 1u) << "nothing can remove the files of a process killed so";
  EXPECT_EQ(run(zebsh(readOnlyC + std::string(" /C ver")) + " < /dev/null"), 0) << out << err;
  EXPECT_EQ(entriesIn(pipes), 0u);
}

// On the defaults with A: current, MORE's pipe file is in the process's own host directory.
constexpr const char* currentA = "--current A";

TEST_F(ProcessLife, APipeFileGoesWhenTheProcessEndsAtMoresPrompt) {
  const std::vector<std::pair<std::string, fs::path>> hosts = {{readOnlyC, root_ / "host" / "pipes"},
                                                               {currentA, ownHostDirectories()}};
  for (const auto& host : hosts) {
    // Named, not bound: a lambda below uses pipes, which clang 14 allows of no structured binding.
    const std::string& options = host.first;
    const fs::path& pipes = host.second;
    SCOPED_TRACE(options);
    // Input ends at the prompt.
    EXPECT_EQ(run("printf 'type c:big.txt | more\\n' | " + zebsh(options)), 0) << err;
    EXPECT_NE(out.find("line 10"), std::string::npos) << out;
    EXPECT_EQ(entriesIn(pipes), 0u);
    // A signal that ends the process arrives at the prompt.
    for (const char* signal : {"TERM", "HUP"}) {
      SCOPED_TRACE(signal);
      startWaiting(options, "type c:big.txt | more");
      ASSERT_TRUE(eventually([&] { return filesBelow(pipes) == 1; }))
          << zebsh::testing::readFile(root_ / "first.out");
      signalFirst(signal);
      ASSERT_TRUE(eventually([&] { return !firstAlive(); }));
      EXPECT_EQ(entriesIn(pipes), 0u);
      // Its feeder would hold the test's standard error open until it ends.
      std::system(("kill -9 $(cat " + quoted(root_ / "feeder") + ")").c_str());
    }
  }
}

// --- several zebsh on the defaults ---

TEST_F(ProcessLife, AStartOnTheDefaultsMakesNoHostDirectory) {
  EXPECT_EQ(run(zebsh("/C ver") + " < /dev/null"), 0) << err;
  EXPECT_FALSE(fs::exists(ownHostDirectories()));
  // Nor does a pipe on a drive that holds its pipe files.
  EXPECT_EQ(run(zebsh("/C 'type big.txt | more'") + " < /dev/null"), 0) << err;
  EXPECT_NE(out.find("line 79"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(ownHostDirectories()));
}

TEST_F(ProcessLife, TwoProcessesOnTheDefaultsRunSideBySide) {
  // The first waits at MORE's prompt, its pipe file in a host directory of its own.
  startWaiting(currentA, "type c:big.txt | more");
  ASSERT_TRUE(eventually([&] { return filesBelow(ownHostDirectories()) == 1; }))
      << zebsh::testing::readFile(root_ / "first.out");
  ASSERT_EQ(entriesIn(ownHostDirectories()), 1u);
  const fs::path image = root_ / "data" / "zebsh" / "a.img";
  const std::string before = zebsh::testing::readFile(image);

  // The second has a host of its own, and the first's disk read-only.
  EXPECT_EQ(run(zebsh("/C dir a:") + " < /dev/null"), 0) << out << err;
  EXPECT_NE(out.find("Katalog for A:"), std::string::npos) << out;
  EXPECT_EQ(err,
            "zebsh: A: " + image.string() + " is mounted writable by another zebsh; here it is read-only\n");
  run(zebsh("/C 'echo x > a:x.txt'") + " < /dev/null");
  EXPECT_NE(out.find("Write protect error writing drive A"), std::string::npos) << out;
  EXPECT_EQ(zebsh::testing::readFile(image), before);
  // Given by name the image is refused as before.
  EXPECT_EQ(run(zebsh("--drive C=. --zeb A=" + quoted(image) + " /C ver") + " < /dev/null"), 2);
  EXPECT_NE(err.find("(give ,ro to read it)"), std::string::npos) << err;
  EXPECT_EQ(filesBelow(ownHostDirectories()), 1u) << "each leaves the first's pipe file alone";
  // One that needs a host directory makes its own beside the first's, and removes it.
  EXPECT_EQ(run(zebsh("--current A /C 'type c:big.txt | more'") + " < /dev/null"), 0) << err;
  EXPECT_NE(out.find("line 79"), std::string::npos) << out;
  EXPECT_EQ(entriesIn(ownHostDirectories()), 1u);
  EXPECT_EQ(filesBelow(ownHostDirectories()), 1u);

  signalFirst("9");
  ASSERT_TRUE(eventually([&] { return !firstAlive(); }));
  EXPECT_EQ(filesBelow(ownHostDirectories()), 1u);
  EXPECT_EQ(run(zebsh("/C ver") + " < /dev/null"), 0) << err;
  EXPECT_EQ(err, "") << "the killed one's disk is writable again";
  EXPECT_EQ(entriesIn(ownHostDirectories()), 0u) << "the killed one's host directory is cleared";
}

TEST_F(ProcessLife, TheQuickTourRunsWhileAnotherZebshRuns) {
  std::istringstream readme(zebsh::testing::readFile(fs::path(ZEBSH_SOURCE_DIR) / "README.md"));
  std::string script;
  bool inTour = false, inBlock = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) inTour = line == "## Quick tour";
    if (inTour && line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
    } else if (inTour && inBlock) {
      script += line + "\n";
    }
  }
  ASSERT_FALSE(script.empty());
  std::ofstream(root_ / "tour.sh") << script;
  startWaiting("", "ver");
  ASSERT_TRUE(eventually(
      [&] { return zebsh::testing::readFile(root_ / "first.out").find("(ZEB)") != std::string::npos; }));
  const std::string path = fs::path(ZEBSH_BINARY).parent_path().string();
  EXPECT_EQ(run(env() + "PATH='" + path + "':\"$PATH\" bash -e ../tour.sh < /dev/null"), 0) << out << err;
  EXPECT_NE(out.find("the file came back byte for byte"), std::string::npos) << out << err;
  EXPECT_TRUE(firstAlive());
}

// --- option values the host judges: each a bad command line naming the value ---

TEST_F(ProcessLife, HostValuesThatCannotServeAreABadCommandLine) {
  ASSERT_EQ(run(zebsh("--mkimage ../x.img --format 8in-sssd")), 0) << err;
  const std::string image = (root_ / "x.img").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--host-dir /proc/zebsh", "--host-dir /proc/zebsh cannot hold files"},
      {"--host-dir ''", "--host-dir wants a directory, not ''"},
      {"--printer /proc/zebsh/prn", "--printer /proc/zebsh/prn cannot be opened for writing"},
      {"--aux ..", "--aux .. cannot be opened for writing"},
      {"--switchchar ''", "--switchchar wants one printable character, not ''"},
      {"--zeb A=" + image + " --zeb B=../x.img", "ZEB image ../x.img is given writable for both A: and B:"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(options);
    EXPECT_EQ(run(zebsh(options + " /C ver") + " < /dev/null"), 2);
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  // One of them read-only is no second writer; a printer file is not made by the check.
  EXPECT_EQ(run(zebsh("--zeb A=" + image + " --zeb B=../x.img,ro --printer ../prn /C ver") + " < /dev/null"),
            0)
      << err;
  EXPECT_FALSE(fs::exists(root_ / "prn"));
}

}  // namespace
