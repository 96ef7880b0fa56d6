// Whole zebsh processes reading a pipe: a second one on the same host directory is refused the
// console token while the first runs, and gets it once the first is killed with SIGKILL; a
// SIGINT is a Ctrl-C, not the end of the input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

class ZebshProcess : public ::testing::Test {
 protected:
  ZebshProcess() : root_(zebsh::testing::makeTemporaryDirectory("zebsh-token")) {
    fs::create_directory(root_ / "c");
  }
  ~ZebshProcess() override {
    for (const char* file : {"pid", "feeder"}) {
      std::system(("kill -9 $(cat '" + (root_ / file).string() + "' 2>/dev/null) 2>/dev/null").c_str());
    }
    zebsh::testing::removeTree(root_);
  }
  std::string zebsh() const {
    return std::string("'") + ZEBSH_BINARY + "' --host-dir '" + (root_ / "queues").string() +
           "' --drive C='" + (root_ / "c").string() + "'";
  }
  // Starts a shell at its prompt, waiting on input that never comes; false when no prompt shows.
  bool startWaiting() const {
    const std::string first = "cd '" + root_.string() + "' && (sh -c 'sleep 60 & echo $! > feeder; wait' | " +
                              zebsh() + " > first.out 2>&1 & echo $! > pid)";
    if (std::system(first.c_str()) != 0) return false;
    return waitForOutput("(ZEB)");
  }
  bool waitForOutput(const std::string& text) const {
    for (int i = 0; i < 100 && zebsh::testing::readFile(root_ / "first.out").find(text) == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return zebsh::testing::readFile(root_ / "first.out").find(text) != std::string::npos;
  }
  int signalFirst(const char* signal) const {
    return std::system(
        ("kill -" + std::string(signal) + " $(cat '" + (root_ / "pid").string() + "')").c_str());
  }
  // Runs a second shell with the tail "/C ver"; its exit code.
  int second(std::string& output) const {
    const std::string command = "cd '" + root_.string() + "' && " + zebsh() +
                                " -- /C ver > second.out 2>&1 < /dev/null; echo $? > second.status";
    EXPECT_EQ(std::system(command.c_str()), 0);
    output = zebsh::testing::readFile(root_ / "second.out");
    return std::stoi(zebsh::testing::readFile(root_ / "second.status"));
  }
  fs::path root_;
};

TEST_F(ZebshProcess, SecondProcessRefusedUntilTheFirstDies) {
  ASSERT_TRUE(startWaiting()) << zebsh::testing::readFile(root_ / "first.out");
  std::string output;
  EXPECT_EQ(second(output), 1);
  // Standard output keeps the message's bytes (no line end of the host's when it is no terminal);
  // standard error says why and how to run apart.
  EXPECT_NE(output.find("ZEB kan kun bruges fra een konsol ad gangen"
                        "zebsh: another zebsh holds the console of the host directory "),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("--host-dir DIR\n"), std::string::npos) << output;
  ASSERT_EQ(signalFirst("9"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(second(output), 0) << output;
  EXPECT_EQ(output, "Tarvex Vela Release 6.0\r\r\n");
}

TEST_F(ZebshProcess, AnInterruptWhileReadingAPipeIsACtrlC) {
  ASSERT_TRUE(startWaiting()) << zebsh::testing::readFile(root_ / "first.out");
  ASSERT_EQ(signalFirst("INT"), 0);
  EXPECT_TRUE(waitForOutput("(ZEB) 0C:\\>^C\r\n(ZEB) 0C:\\>"))
      << zebsh::testing::readFile(root_ / "first.out");
  EXPECT_EQ(signalFirst("0"), 0) << "the shell still runs";
}

}  // namespace
