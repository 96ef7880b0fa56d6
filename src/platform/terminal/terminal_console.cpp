// The console on the host's standard input and output: on a terminal the line editor
// (tty_console.cpp); otherwise standard input read as a byte stream, shared with whatever else
// reads it (shared_input.h). Ctrl-C typed while the shell is busy becomes a break at the next
// service call.
#include <unistd.h>

#include "platform/terminal/byte_stream_input.h"
#include "platform/terminal/console.h"
#include "platform/terminal/shared_input.h"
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
        standardInput_(STDIN_FILENO),
        input_([this](std::string& into, bool wait) { return standardInput_.read(into, wait); },
               [this](const std::string& text) { output_.write(text.data(), text.size()); }) {}
  ~StreamConsole() override { standardInput_.giveBack(input_.unread()); }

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
  bool terminalOutput_;
  TerminalOutput output_;
  SharedInput standardInput_;
  ByteStreamInput input_;
};

}  // namespace

std::unique_ptr<Console> makeTerminalConsole(const std::string& historyFile, bool terminalOutput) {
  catchInterrupts();
  if (terminalOutput && isatty(STDIN_FILENO)) return makeTtyConsole(historyFile);
  return std::make_unique<StreamConsole>(terminalOutput);
}

}  // namespace zebsh::platform
