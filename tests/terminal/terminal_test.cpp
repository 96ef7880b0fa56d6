// The shell on a real terminal: the built program runs in a detached tmux session on drives of
// its own, keys are sent to it and the screen is read back. Every wait polls the screen until
// what is expected shows up, so a slow machine only makes the test slower.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string prompt = "(ZEB) 0C:\\>";

bool tmuxAvailable() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// One shell in its own tmux server, so that nothing else on the machine is touched.
class TerminalSession {
 public:
  TerminalSession() {
    std::random_device random;
    const std::string id = std::to_string(random());
    root_ = fs::temp_directory_path() / ("zebsh-terminal-" + id);
    fs::create_directories(root_ / "c");
    socket_ = "zebsh-test-" + id;
    const std::string program = "env XDG_DATA_HOME=" + (root_ / "data").string() +
                                " " ZEBSH_BINARY " --drive C=" + (root_ / "c").string() + " --host-dir " +
                                (root_ / "queues").string();
    tmux("new-session -d -s shell -x 100 -y 30 '" + program + "'");
  }
  ~TerminalSession() {
    tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // tmux key names (Enter, Up, BSpace, C-c) or literal text with -l.
  void keys(const std::string& names) { tmux("send-keys -t shell " + names); }
  void text(const std::string& literal) { tmux("send-keys -t shell -l '" + literal + "'"); }

  bool running() { return tmux("has-session -t shell") == 0; }

  // The screen's lines, trailing blanks removed; empty when the session has ended.
  std::vector<std::string> screen() {
    const fs::path capture = root_ / "screen.txt";
    if (tmux("capture-pane -p -t shell > " + capture.string()) != 0) return {};
    std::ifstream in(capture);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // Polls the screen until the condition holds; false after the timeout.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string dump() {
    std::ostringstream text;
    for (const auto& line : screen()) text << "|" << line << "\n";
    return text.str();
  }

 private:
  int tmux(const std::string& arguments) {
    return std::system(("tmux -L " + socket_ + " " + arguments + " 2>/dev/null").c_str());
  }
  fs::path root_;
  std::string socket_;
};

int countLines(const std::vector<std::string>& lines, const std::string& wanted) {
  int n = 0;
  for (const auto& line : lines) n += line == wanted ? 1 : 0;
  return n;
}

// The last line is a prompt with nothing typed after it, and there are this many prompts.
auto freshPrompts(int count) {
  return [count](const std::vector<std::string>& lines) {
    int prompts = 0;
    for (const auto& line : lines) prompts += line.rfind(prompt, 0) == 0 ? 1 : 0;
    return prompts == count && !lines.empty() && lines.back() == prompt;
  };
}

TEST(RealTerminal, BannerLineEditingHistoryCtrlCAndPause) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  TerminalSession session;

  ASSERT_TRUE(session.waitFor(freshPrompts(1))) << session.dump();
  const auto start = session.screen();
  ASSERT_GE(start.size(), 3u);
  EXPECT_EQ(start[0], "Tarvex Vela Release 6.0");
  EXPECT_EQ(start[1], "Kommandofortolker med f{lles kommandoer til DOS- og ZEB-diske");

  // Line editing: a wrong letter rubbed out before Enter.
  session.text("echo hallo verdex");
  session.keys("BSpace");
  session.text("n");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(freshPrompts(2))) << session.dump();
  EXPECT_EQ(countLines(session.screen(), "hallo verden"), 1) << session.dump();

  // History: Up brings the line back, Enter runs it again.
  session.keys("Up");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(freshPrompts(3))) << session.dump();
  EXPECT_EQ(countLines(session.screen(), "hallo verden"), 2) << session.dump();

  // Ctrl-C at the prompt drops what was typed and shows a fresh prompt.
  session.text("echo dropped");
  session.keys("C-c");
  ASSERT_TRUE(session.waitFor(freshPrompts(4))) << session.dump();
  EXPECT_EQ(countLines(session.screen(), "dropped"), 0) << session.dump();

  // PAUSE waits for one key, which is not left for the next line.
  session.text("pause");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor([](const std::vector<std::string>& lines) {
    return !lines.empty() && lines.back() == "Tryk p} en tast n}r du er klar . . .";
  })) << session.dump();
  session.text("x");
  ASSERT_TRUE(session.waitFor(freshPrompts(5))) << session.dump();
  session.text("ver");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(freshPrompts(6))) << session.dump();
  EXPECT_EQ(countLines(session.screen(), "Tarvex Vela Release 6.0"), 2)
      << "the key was not typed into the line\n"
      << session.dump();

  session.text("exit");
  session.keys("Enter");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (session.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(session.running()) << "exit ends the program";
  if (::testing::Test::HasFailure()) std::cerr << session.dump();
}

}  // namespace
