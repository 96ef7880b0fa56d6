// Two zebsh processes on one host directory: the second is refused the console token while the
// first runs, and gets it once the first is killed with SIGKILL.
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

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ConsoleToken : public ::testing::Test {
 protected:
  ConsoleToken() : root_(zebsh::testing::makeTemporaryDirectory("zebsh-token")) {
    fs::create_directory(root_ / "c");
  }
  ~ConsoleToken() override {
    for (const char* file : {"pid", "feeder"}) {
      std::system(("kill -9 $(cat '" + (root_ / file).string() + "' 2>/dev/null) 2>/dev/null").c_str());
    }
    zebsh::testing::removeTree(root_);
  }
  std::string zebsh() const {
    return std::string("'") + ZEBSH_BINARY + "' --host-dir '" + (root_ / "queues").string() +
           "' --drive C='" + (root_ / "c").string() + "'";
  }
  // Runs a second shell with the tail "/C ver"; its exit code.
  int second(std::string& output) const {
    const std::string command = "cd '" + root_.string() + "' && " + zebsh() +
                                " -- /C ver > second.out 2>&1 < /dev/null; echo $? > second.status";
    EXPECT_EQ(std::system(command.c_str()), 0);
    output = slurp(root_ / "second.out");
    return std::stoi(slurp(root_ / "second.status"));
  }
  fs::path root_;
};

TEST_F(ConsoleToken, SecondProcessRefusedUntilTheFirstDies) {
  // The first shell waits at its prompt on input that never comes.
  const std::string first = "cd '" + root_.string() + "' && (sh -c 'sleep 60 & echo $! > feeder; wait' | " +
                            zebsh() + " > first.out 2>&1 & echo $! > pid)";
  ASSERT_EQ(std::system(first.c_str()), 0);
  for (int i = 0; i < 100 && slurp(root_ / "first.out").find("(ZEB)") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(slurp(root_ / "first.out").find("(ZEB)"), std::string::npos) << slurp(root_ / "first.out");
  std::string output;
  EXPECT_EQ(second(output), 1);
  EXPECT_NE(output.find("ZEB kan kun bruges fra een konsol ad gangen"), std::string::npos) << output;
  ASSERT_EQ(std::system(("kill -9 $(cat '" + (root_ / "pid").string() + "')").c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(second(output), 0) << output;
  EXPECT_EQ(output, "Tarvex Vela Release 6.0\r\r\n");
}

}  // namespace
