// The console on the host's standard input and output: on a terminal the line editor
// (tty_console.cpp); otherwise standard input read as a byte stream. Ctrl-C typed while the
// shell is busy becomes a break at the next service call.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/byte_stream_input.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/tty_console.h"

namespace zebsh::platform {
namespace {

class StreamConsole : public Console {
 public:
  explicit StreamConsole(bool terminalOutput)
      : terminalOutput_(terminalOutput),
        output_(STDOUT_FILENO, terminalOutput),
        input_([](std::string& into, bool wait) { return readStandardInput(into, wait); },
               [this](const std::string& text) { output_.write(text.data(), text.size()); }) {}

  int readKey() override { return input_.readKey(); }
  bool keyWaiting() override { return input_.keyWaiting(); }
  bool inputEnded() override { return input_.ended(); }
  bool readLine(std::string& line, std::size_t max, bool& interrupted) override {
    return input_.readLine(line, max, interrupted);
  }
  void write(const char* bytes, std::size_t count) override { output_.write(bytes, count); }
  bool takeBreak() override { return takeSignalledBreak() || input_.takeBreak(); }
  // Only where standard output is a terminal; the bytes of a file or a pipe stay as they are.
  void endLine() override {
    if (terminalOutput_ && !output_.currentLine().empty()) output_.write("\r\n", 2);
  }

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

  bool terminalOutput_;
  TerminalOutput output_;
  ByteStreamInput input_;
};

}  // namespace

std::unique_ptr<Console> makeTerminalConsole(const std::string& historyFile) {
  catchInterrupts();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return makeTtyConsole(historyFile);
  return std::make_unique<StreamConsole>(isatty(STDOUT_FILENO) != 0);
}

}  // namespace zebsh::platform
