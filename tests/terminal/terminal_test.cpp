// The shell on a real terminal: the built program runs in a detached tmux session on drives of
// its own, keys are sent to it and the screen is read back. Every wait polls the screen until
// what is expected shows up, so a slow machine only makes the test slower.
#include <gtest/gtest.h>
#include <signal.h>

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

#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

const std::string prompt = "(ZEB) 0C:\\>";

bool tmuxAvailable() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// How a session starts zebsh: on drive C: of its own, with the data directory and the host
// directory (where the console token lives) given, optionally from an interactive bash.
struct SessionOptions {
  std::function<void(const fs::path& root)> prepare;  // before zebsh starts; C: is root/c
  std::string extraArguments;                         // "{root}" stands for the session's directory
  fs::path dataDirectory;                             // empty: one of the session's own
  fs::path hostDirectory;                             // empty: one of the session's own
  bool underBash = false;                             // zebsh typed at a bash prompt ("$ "), for job control
};

// zebsh starts through a script in the session's directory that records its process number in
// "pid" and then becomes zebsh (so job control sees zebsh alone). Under the sanitizers their
// reports go to files "sanitizer.*" there, which the test cannot see on the terminal; the line
// editor's one-time allocations are suppressed, so any leak report is zebsh's own.
void writeStarter(const fs::path& root, const fs::path& data) {
  std::ofstream starter(root / "zebsh.sh");
  const std::string report = "log_path=" + (root / "sanitizer").string();
  starter << "export XDG_DATA_HOME='" << data.string() << "'\n"
          << "export ASAN_OPTIONS='" << report << "' UBSAN_OPTIONS='" << report << ":print_stacktrace=1'\n"
          << "export LSAN_OPTIONS='suppressions=" ZEBSH_SOURCE_DIR
             "/tests/terminal/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0'\n"
          << "echo $$ > '" << (root / "pid").string() << "'\n"
          << "exec '" ZEBSH_BINARY "' \"$@\"\n";
}

std::string zebshCommand(const fs::path& root, const SessionOptions& options) {
  const fs::path data = options.dataDirectory.empty() ? root / "data" : options.dataDirectory;
  const fs::path queues = options.hostDirectory.empty() ? root / "queues" : options.hostDirectory;
  std::string extra = options.extraArguments;
  for (auto at = extra.find("{root}"); at != std::string::npos; at = extra.find("{root}")) {
    extra.replace(at, 6, root.string());
  }
  writeStarter(root, data);
  return "sh " + (root / "zebsh.sh").string() + " --drive C=" + (root / "c").string() + " --host-dir " +
         queues.string() + " " + extra;
}

// One shell in its own tmux server, so that nothing else on the machine is touched.
class TerminalSession {
 public:
  explicit TerminalSession(const SessionOptions& options = {}) {
    std::random_device random;
    const std::string id = std::to_string(random());
    root_ = fs::temp_directory_path() / ("zebsh-terminal-" + id);
    fs::create_directories(root_ / "c");
    if (options.prepare) options.prepare(root_);
    socket_ = "zebsh-test-" + id;
    command_ = zebshCommand(root_, options);
    if (options.underBash) {
      tmux("new-session -d -s shell -x 100 -y 30 'env PS1=\"$ \" bash --norc --noprofile'");
    } else {
      tmux("new-session -d -s shell -x 100 -y 30 '" + command_ + "'");
    }
  }
  // A test that went well ends zebsh with EXIT (unless it has ended already), so that the leak
  // check at its exit runs; then no sanitizer may have reported anything.
  ~TerminalSession() {
    if (!::testing::Test::HasFailure()) {
      if (zebshRunning()) {
        text("exit");
        keys("Enter");
      }
      EXPECT_TRUE(waitUntil([&] { return !zebshRunning(); })) << "zebsh did not end\n" << dump();
      for (const auto& entry : fs::directory_iterator(root_)) {
        if (entry.path().filename().string().rfind("sanitizer", 0) == 0)
          ADD_FAILURE() << zebsh::testing::readFile(entry.path());
      }
    }
    tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  const fs::path& root() const { return root_; }
  // The command line that starts this session's zebsh (to type at bash).
  const std::string& command() const { return command_; }

  // tmux key names (Enter, Up, BSpace, C-c) or literal text with -l.
  void keys(const std::string& names) { tmux("send-keys -t shell " + names); }
  void text(const std::string& literal) { tmux("send-keys -t shell -l '" + literal + "'"); }
  void resize(int columns) { tmux("resize-window -t shell -x " + std::to_string(columns)); }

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
    return waitUntil([&] { return condition(screen()); });
  }

  std::string dump() {
    std::ostringstream text;
    for (const auto& line : screen()) text << "|" << line << "\n";
    return text.str();
  }

 private:
  bool zebshRunning() const {
    std::ifstream file(root_ / "pid");
    pid_t pid = 0;
    return file >> pid && pid > 0 && ::kill(pid, 0) == 0;
  }
  static bool waitUntil(const std::function<bool()>& reached) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (reached()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  int tmux(const std::string& arguments) {
    return std::system(("tmux -L " + socket_ + " " + arguments + " 2>/dev/null").c_str());
  }
  fs::path root_;
  std::string socket_;
  std::string command_;
};

int countLines(const std::vector<std::string>& lines, const std::string& wanted) {
  int n = 0;
  for (const auto& line : lines) n += line == wanted ? 1 : 0;
  return n;
}

// Some line of the screen is exactly this.
auto lineShown(const std::string& wanted) {
  return [wanted](const std::vector<std::string>& lines) { return countLines(lines, wanted) > 0; };
}

// The last line of the screen is exactly this.
auto lastLineIs(const std::string& wanted) {
  return [wanted](const std::vector<std::string>& lines) { return !lines.empty() && lines.back() == wanted; };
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

// The DOS keys on the template (the line before), one step after another: each step's keys, and
// the line ECHO then prints. tmux names the keys: F1 to F12, IC (Insert), Escape, PPage.
TEST(RealTerminal, TheDosEditingKeysWorkOnTheTemplateAndNoKeyInsertsJunk) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  TerminalSession session;
  ASSERT_TRUE(session.waitFor(freshPrompts(1))) << session.dump();
  const struct {
    std::vector<std::string> steps;  // "=text" is typed literally, anything else is tmux key names
    const char* printed;
    int promptLines = 1;  // F5 leaves the line it gave up on the screen, and prompts afresh
  } cases[] = {
      {{"=echo abcdef"}, "abcdef"},
      {{"F2 d", "=X"}, "abcX"},                                 // F2 d copies "echo abc"; X steps over the d
      {{"=echo ", "F4 c", "F3"}, "cX"},                         // F4 c skips the template's "ab"
      {{"F1 F1 F1", "Escape", "=echo esc"}, "esc"},             // Esc gives up what was copied
      {{"=echo fix", "BSpace", "=ve", "F5", "F3"}, "five", 2},  // F5: the line is the template, unrun
      {{"F1 F1 F1 F1 F1", "IC", "=new ", "F3"}, "new five"},    // inserted text leaves the place
      {{"F7 F8 F9 F10 F12 PPage NPage C-Right M-x", "=echo clean"}, "clean"},
      {{"F2 F3 F4 Up", "=echo nojunk"}, "nojunk"},  // a key after F2 or F4 is no character to find
      {{"Right Right Right Right Right", "=X", "F3"}, "Xojunk"},  // Right at the line's end is F1
      {{"=echo ab", "Left Left Right", "=X"}, "aXb"},             // within the line it moves
  };
  int prompts = 1;
  for (const auto& c : cases) {
    for (const auto& step : c.steps) {
      if (step[0] == '=') {
        session.text(step.substr(1));
      } else {
        session.keys(step);
      }
      // Esc alone is told from a sequence by the pause after it: what follows waits until the
      // line it gave up is gone.
      if (step == "Escape") {
        ASSERT_TRUE(session.waitFor(lastLineIs(prompt))) << session.dump();
      }
    }
    session.keys("Enter");
    prompts += c.promptLines;
    ASSERT_TRUE(session.waitFor(freshPrompts(prompts))) << c.printed << "\n" << session.dump();
    EXPECT_TRUE(lineShown(c.printed)(session.screen())) << c.printed << "\n" << session.dump();
  }
  for (const auto& line : session.screen()) {
    EXPECT_EQ(line.find_first_of("~\033["), std::string::npos) << "junk from a key: " << line;
  }
  EXPECT_TRUE(lineShown("(ZEB) 0C:\\>echo five@")(session.screen())) << session.dump();
}

// COPY CON and MORE end at the end-of-file mark (F6, then Enter); bytes above 7Fh arrive as the
// terminal sent them; only command lines enter the history, and two sessions that share the
// data directory both keep theirs.
TEST(RealTerminal, TheEndOfFileMarkEightBitInputAndTheHistoryOfCommandLines) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  const fs::path shared =
      fs::temp_directory_path() / ("zebsh-shared-" + std::to_string(std::random_device()()));
  SessionOptions options;
  options.dataDirectory = shared;
  TerminalSession first(options);
  TerminalSession second(options);  // its own host directory: both run at once
  ASSERT_TRUE(first.waitFor(freshPrompts(1))) << first.dump();
  ASSERT_TRUE(second.waitFor(freshPrompts(1))) << second.dump();

  first.text("copy con notes.txt");
  first.keys("Enter");
  first.text("line \xC3\xA9 and \xC3\xB8");
  first.keys("Enter F6 Enter");
  ASSERT_TRUE(first.waitFor(freshPrompts(2))) << first.dump();
  EXPECT_TRUE(lineShown("       1 Fil(er) kopieret")(first.screen())) << first.dump();
  EXPECT_EQ(zebsh::testing::readFile(first.root() / "c" / "notes.txt"), "line \xC3\xA9 and \xC3\xB8\r\n\x1A")
      << first.dump();

  second.text("echo two");
  second.keys("Enter");
  ASSERT_TRUE(second.waitFor(freshPrompts(2))) << second.dump();

  first.text("more");
  first.keys("Enter");
  first.text("typed into more");
  first.keys("Enter F6 Enter");
  ASSERT_TRUE(first.waitFor(freshPrompts(3))) << first.dump();
  first.text("echo \xC3\xA9t\xC3\xA9");
  first.keys("Enter");
  ASSERT_TRUE(first.waitFor(freshPrompts(4))) << first.dump();
  // Ctrl-D at the start of a line ends the input too.
  first.text("copy con d.txt");
  first.keys("Enter");
  first.text("by ctrl-d");
  first.keys("Enter C-d");
  ASSERT_TRUE(first.waitFor(freshPrompts(5))) << first.dump();
  EXPECT_EQ(zebsh::testing::readFile(first.root() / "c" / "d.txt"), "by ctrl-d\r\n\x1A") << first.dump();

  std::vector<std::string> history;
  std::istringstream file(zebsh::testing::readFile(shared / "zebsh" / "history"));
  for (std::string line; std::getline(file, line);) history.push_back(line);
  EXPECT_EQ(history, (std::vector<std::string>{"copy con notes.txt", "echo two", "more",
                                               "echo \xC3\xA9t\xC3\xA9", "copy con d.txt"}));
  // Up brings the 8-bit line back whole.
  first.keys("Up Up Enter");
  ASSERT_TRUE(first.waitFor(freshPrompts(6))) << first.dump();
  EXPECT_EQ(countLines(first.screen(), "\xC3\xA9t\xC3\xA9"), 2) << first.dump();
  std::error_code ignored;
  fs::remove_all(shared, ignored);
}

// Tab completes the name before the cursor as far as the candidates agree, a second Tab lists
// them; on a ZEB drive only the current user's files are candidates.
TEST(RealTerminal, TabCompletesFileNamesOnDosAndZebDrives) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  SessionOptions options;
  options.prepare = [](const fs::path& root) {
    std::ofstream(root / "c" / "hello.txt") << "hello from c\r\n";
    std::ofstream(root / "c" / "help.doc") << "help\r\n";
    const std::string zebsh = std::string(ZEBSH_BINARY) + " --host-dir " + (root / "prepare").string();
    const std::string image = (root / "b.img").string();
    std::system((zebsh + " --mkimage " + image + " --format 8in-sssd").c_str());
    std::system((zebsh + " --drive C=" + (root / "c").string() + " --zeb B=" + image +
                 " /C copy hello.txt b:zebfile.txt!user 1!copy help.doc b:zebother.txt > /dev/null")
                    .c_str());
  };
  options.extraArguments = "--zeb B={root}/b.img";
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor(freshPrompts(1))) << session.dump();

  session.text("type hel");
  session.keys("Tab");
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt + "type HEL"))) << session.dump();
  session.keys("Tab");
  ASSERT_TRUE(session.waitFor(lineShown("HELLO.TXT       HELP.DOC"))) << session.dump();
  EXPECT_TRUE(session.waitFor(lastLineIs(prompt + "type HEL"))) << "the line is redrawn\n" << session.dump();
  session.text("lo");
  session.keys("Tab");
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt + "type HELLO.TXT"))) << session.dump();
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(lineShown("hello from c"))) << session.dump();

  session.text("type b:z");
  session.keys("Tab");
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt + "type b:ZEBFILE.TXT"))) << "user 0's file only\n"
                                                                          << session.dump();
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor([](const std::vector<std::string>& lines) {
    return countLines(lines, "hello from c") == 2 && lastLineIs(prompt)(lines);
  })) << session.dump();
}

// Ctrl-Z suspends zebsh in a Linux shell; after fg the editor has its mode back and redraws the
// prompt and the line typed so far.
TEST(RealTerminal, AfterCtrlZAndFgTheLineIsRedrawnAndEditingGoesOn) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  SessionOptions options;
  options.underBash = true;
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor(lastLineIs("$"))) << session.dump();
  session.text(session.command());
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(freshPrompts(1))) << session.dump();
  session.text("echo par");
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt + "echo par"))) << session.dump();
  session.keys("C-z");
  ASSERT_TRUE(session.waitFor(lastLineIs("$"))) << session.dump();
  session.text("fg");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt + "echo par"))) << session.dump();
  session.text("t");
  session.keys("BSpace");
  session.text("t");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(lineShown("part"))) << session.dump();
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt))) << session.dump();
}

// A narrower terminal lays the line being edited out afresh: all of it is seen, wrapped, and
// typing goes on at its end.
TEST(RealTerminal, AResizeRedrawsTheWholeLineBeingEdited) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  TerminalSession session;
  ASSERT_TRUE(session.waitFor(freshPrompts(1))) << session.dump();
  const std::string typed = "echo abcdefghijklmnopqrstuvwxyz0123456789";
  session.text(typed);
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt + typed))) << session.dump();
  session.resize(30);
  const std::string whole = prompt + typed;
  auto wrapped = [&](const std::vector<std::string>& lines) {
    // The wrapped line is the last rows of the screen, each filling the width but the last.
    std::string joined;
    for (auto row = lines.rbegin(); row != lines.rend() && joined.size() < whole.size(); ++row) {
      joined = *row + joined;
    }
    return joined == whole;
  };
  ASSERT_TRUE(session.waitFor(wrapped)) << session.dump();
  session.text(".");
  session.keys("Enter");
  // ECHO's output, wrapped at the new width too.
  ASSERT_TRUE(session.waitFor(lineShown("456789."))) << session.dump();
  EXPECT_TRUE(lineShown("abcdefghijklmnopqrstuvwxyz0123")(session.screen())) << session.dump();
}

// Ctrl-R is no key of the DOS editor: it is dropped, and the Esc after it abandons the line
// without leaving any of its bytes as text.
TEST(RealTerminal, CtrlRIsDroppedAndEscAfterItLeavesNothing) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  TerminalSession session;
  ASSERT_TRUE(session.waitFor(freshPrompts(1))) << session.dump();
  session.text("echo one");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(freshPrompts(2))) << session.dump();
  session.keys("C-r");
  session.text("one");
  ASSERT_TRUE(session.waitFor(lastLineIs(prompt + "one"))) << session.dump();
  session.keys("Escape F7");
  session.text("echo two");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(lineShown("two"))) << session.dump();
  for (const auto& line : session.screen()) {
    EXPECT_EQ(line.find('['), std::string::npos) << session.dump();
    EXPECT_EQ(line.find('~'), std::string::npos) << session.dump();
  }
}

// Ctrl-D ends COPY CON's input; the count that follows stands on a line of its own.
TEST(RealTerminal, CtrlDInCopyConEndsItsLineBeforeTheCount) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  TerminalSession session;
  ASSERT_TRUE(session.waitFor(freshPrompts(1))) << session.dump();
  session.text("copy con note.txt");
  session.keys("Enter");
  session.text("hej");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(lastLineIs("hej"))) << session.dump();
  session.keys("C-d");
  ASSERT_TRUE(session.waitFor(lineShown("       1 Fil(er) kopieret"))) << session.dump();
  EXPECT_EQ(zebsh::testing::readFile(session.root() / "c" / "note.txt"), "hej\r\n\x1A");
}

// A zebsh refused the console ends its message's line, says why and names --host-dir, so the
// Linux shell's prompt starts on a line of its own.
TEST(RealTerminal, TheRefusalEndsItsLineAndNamesTheHostDirectoryOption) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  TerminalSession holder;
  ASSERT_TRUE(holder.waitFor(freshPrompts(1))) << holder.dump();
  SessionOptions options;
  options.underBash = true;
  options.hostDirectory = holder.root() / "queues";
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor(lastLineIs("$"))) << session.dump();
  session.text(session.command() + "; echo status $?");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(lineShown("status 1"))) << session.dump();
  const auto lines = session.screen();
  EXPECT_EQ(countLines(lines, "ZEB kan kun bruges fra een konsol ad gangen"), 1) << session.dump();
  std::string all;
  for (const auto& line : lines) all += line;
  EXPECT_NE(all.find("another zebsh holds the console of the host directory"), std::string::npos) << all;
  EXPECT_NE(all.find("--host-dir"), std::string::npos) << all;
}

}  // namespace
