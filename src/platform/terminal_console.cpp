// The console on the host's standard input and output. On a terminal: a libedit line editor
// (cursor movement, history kept across runs, F3 copies the rest of the previous line as DOS's
// template does) and raw single-key reads; Ctrl-C typed while the shell is busy becomes a break
// at the next service call. Otherwise standard input is read as a byte stream.
#include <histedit.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/byte_stream_input.h"
#include "platform/platform.h"
#include "platform/terminal_output.h"
#include "platform/unique_fd.h"

namespace zebsh::platform {
namespace {

volatile std::sig_atomic_t breakRequested = 0;

void onInterrupt(int) { breakRequested = 1; }

bool takeSignalledBreak() {
  if (breakRequested == 0) return false;
  breakRequested = 0;
  return true;
}

// No SA_RESTART: a read waiting for a key returns, so that the break is seen.
void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

class StreamConsole : public Console {
 public:
  explicit StreamConsole(bool translate)
      : output_(STDOUT_FILENO, translate),
        input_([](std::string& into, bool wait) { return readStandardInput(into, wait); },
               [this](const std::string& text) { output_.write(text.data(), text.size()); }) {}

  int readKey() override { return input_.readKey(); }
  bool keyWaiting() override { return input_.keyWaiting(); }
  bool readLine(std::string& line, std::size_t max, bool& interrupted) override {
    return input_.readLine(line, max, interrupted);
  }
  void write(const char* bytes, std::size_t count) override { output_.write(bytes, count); }
  bool takeBreak() override { return takeSignalledBreak() || input_.takeBreak(); }

 private:
  static int readStandardInput(std::string& into, bool wait) {
    if (!wait) {
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      if (poll(&ready, 1, 0) <= 0) return 0;
    }
    char bytes[4096];
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    } while (got < 0 && errno == EINTR && breakRequested == 0);
    if (got < 0 && errno == EINTR) {
      // Ctrl-C while waiting for input reads as the Ctrl-C byte: it ends the line being read as
      // interrupted, or is the key, and never counts as the end of the input.
      takeSignalledBreak();
      into.push_back('\x03');
      return 1;
    }
    if (got <= 0) return -1;
    into.append(bytes, static_cast<std::size_t>(got));
    return static_cast<int>(got);
  }

  TerminalOutput output_;
  ByteStreamInput input_;
};

// The terminal in raw mode for as long as the object lives.
class RawMode {
 public:
  explicit RawMode(const termios& cooked) : cooked_(cooked) {
    termios raw = cooked;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawMode() { tcsetattr(STDIN_FILENO, TCSANOW, &cooked_); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  termios cooked_;
};

class TtyConsole : public Console {
 public:
  explicit TtyConsole(std::string historyFile)
      : output_(STDOUT_FILENO, true), historyFile_(std::move(historyFile)) {
    tcgetattr(STDIN_FILENO, &cooked_);
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, 500);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!historyFile_.empty()) history(history_, &event, H_LOAD, historyFile_.c_str());
    editor_ = el_init("zebsh", stdin, stdout, stderr);
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_PROMPT, &TtyConsole::prompt);
    el_set(editor_, EL_GETCFN, &TtyConsole::nextKey);
    el_set(editor_, EL_ADDFN, "dos-template", "Copy the rest of the previous line",
           &TtyConsole::copyTemplate);
    el_set(editor_, EL_BIND, "\033OR", "dos-template", nullptr);
    el_set(editor_, EL_BIND, "\033[13~", "dos-template", nullptr);
  }
  ~TtyConsole() override {
    el_end(editor_);
    history_end(history_);
    tcsetattr(STDIN_FILENO, TCSANOW, &cooked_);
  }
  TtyConsole(const TtyConsole&) = delete;
  TtyConsole& operator=(const TtyConsole&) = delete;

  int readKey() override {
    RawMode raw(cooked_);
    unsigned char key = 0;
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, &key, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? key : -1;
  }

  bool keyWaiting() override {
    RawMode raw(cooked_);
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
  }

  bool readLine(std::string& line, std::size_t max, bool& interrupted) override {
    interrupted = false;
    max_ = max;
    // The shell has printed its prompt already; the editor redraws it from the start of the line.
    prompt_ = output_.currentLine();
    writeRaw("\r");
    int count = 0;
    const char* text = el_gets(editor_, &count);
    if (text == nullptr) {
      if (!takeSignalledBreak()) return false;
      interrupted = true;
      line = interruptedText_;
      return true;
    }
    line.assign(text, static_cast<std::size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > max) line.resize(max);
    if (!line.empty()) {
      HistEvent event;
      history(history_, &event, H_ENTER, line.c_str());
      if (!historyFile_.empty()) history(history_, &event, H_SAVE, historyFile_.c_str());
    }
    // DOS echoes only CR at the end of the line: back to the start of the line just typed, so
    // that the shell's own line end follows as it would on DOS.
    writeRaw("\033[A");
    return true;
  }

  void write(const char* bytes, std::size_t count) override { output_.write(bytes, count); }
  bool takeBreak() override { return takeSignalledBreak(); }
  void offerTemplate(const std::string& line) override { template_ = line; }

 private:
  static TtyConsole& of(EditLine* editor) {
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return *static_cast<TtyConsole*>(self);
  }

  static char* prompt(EditLine* editor) { return of(editor).prompt_.data(); }

  static std::size_t lineLength(EditLine* editor) {
    const LineInfo* info = el_line(editor);
    return static_cast<std::size_t>(info->lastchar - info->buffer);
  }

  // Keys for the editor; printable keys beyond the record's maximum are refused with a bell.
  static int nextKey(EditLine* editor, wchar_t* key) {
    TtyConsole& self = of(editor);
    while (true) {
      unsigned char byte = 0;
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got < 0 && errno == EINTR) {
        if (breakRequested == 0) continue;
        const LineInfo* info = el_line(editor);
        self.interruptedText_.assign(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer));
        return -1;
      }
      if (got <= 0) return 0;
      if (byte >= 0x20 && byte != 0x7F && lineLength(editor) >= self.max_) {
        self.writeRaw("\a");
        continue;
      }
      *key = static_cast<wchar_t>(byte);
      return 1;
    }
  }

  static unsigned char copyTemplate(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    const std::size_t have = lineLength(editor);
    if (have >= self.template_.size() || have >= self.max_) return CC_NORM;
    const std::string rest = self.template_.substr(have, self.max_ - have);
    el_insertstr(editor, rest.c_str());
    return CC_REFRESH;
  }

  void writeRaw(const char* text) { writeAll(STDOUT_FILENO, text, std::char_traits<char>::length(text)); }

  TerminalOutput output_;
  std::string historyFile_;
  termios cooked_{};
  History* history_ = nullptr;
  EditLine* editor_ = nullptr;
  std::string prompt_;
  std::string template_;
  std::string interruptedText_;
  std::size_t max_ = 127;
};

}  // namespace

std::unique_ptr<Console> makeTerminalConsole(const std::string& historyFile) {
  catchInterrupts();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return std::make_unique<TtyConsole>(historyFile);
  return std::make_unique<StreamConsole>(isatty(STDOUT_FILENO) != 0);
}

}  // namespace zebsh::platform
