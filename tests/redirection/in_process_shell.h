// The shell started in this process on a platform built from a harness's drives, with turns run
// one at a time through the command cycle: whole console lines, or a turn at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/shell_harness.h"

namespace zebsh::testing {

class InProcessShell {
 public:
  // console: the console to use (a scripted one with no input when null).
  explicit InProcessShell(ShellHarness& harness,
                          std::unique_ptr<platform::ScriptedConsole> console = nullptr);
  ~InProcessShell();
  InProcessShell(const InProcessShell&) = delete;
  InProcessShell& operator=(const InProcessShell&) = delete;

  // Runs the commands of one console line, turn by turn, with the batch files and FOR commands
  // it starts, up to the head of the next turn, and settles that turn's start (redirections put
  // back). The line must not end in a command that is dropped at the start of its turn: the
  // turn would read the console, which has no input.
  void runLine(const std::string& line);
  // The same in steps: the line becomes the pending text; one turn.
  void startLine(const std::string& line);
  void turn();
  bool linePending() const;
  // The start of a turn alone.
  void settle();
  // A turn that ended through the recovery point with this code: the next turn recovers.
  void abandonLastTurn(uint16_t code) { pendingCode_ = code; }

  // What went to the console since the last call.
  std::string takeOutput();
  platform::Platform& platform() { return *platform_; }
  // The handle-table entries of the first handles, as the shell sees them.
  std::string handleTable();

 private:
  platform::ScriptedConsole* console_;
  std::unique_ptr<platform::Platform> platform_;
  std::string line_;
  uint16_t pendingCode_ = 0;
};

}  // namespace zebsh::testing
