/*
 * Runs the shell inside the test process by binding the host layer to a scripted platform and
 * driving the command cycle turn by turn. Shell state is global, so the constructor resets it. A
 * line goes from startLine through turn, and each turn's code is passed to the next turn or to
 * settle.
 */
#include "redirection/in_process_shell.h"

#include "core/command_cycle.h"
#include "core/startup.h"
#include "host/host.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh::testing {
namespace {

constexpr uint8_t handlesShown = 8;

}  // namespace

InProcessShell::InProcessShell(ShellHarness& harness, std::unique_ptr<platform::ScriptedConsole> console) {
  if (!console) console = std::make_unique<platform::ScriptedConsole>();
  // Kept as a raw pointer because ownership moves to the platform below.
  console_ = console.get();
  platform_ = std::make_unique<platform::Platform>(harness.config(), std::move(console),
                                                   platform::makeFixedClock(harnessClockStart()));
  host::bind(platform_.get(), platform_.get());
  resetShellState();
  takeProcessSettings();
  initialiseShell("");
  shell.pendingText = nullptr;
  shell.echoOn = true;
  shell.commandRunning = false;
  // Drops what startup printed, so tests see only their own output.
  takeOutput();
}

InProcessShell::~InProcessShell() {
  // Unbound first, so the host layer never points at a destroyed platform.
  host::bind(nullptr, nullptr);
  platform_.reset();
}

void InProcessShell::runLine(const std::string& line) {
  startLine(line);
  // Batch files and FOR commands outlive the line's text, so the loop also waits for them to end.
  do {
    turn();
  } while (linePending() || shell.batchDepth != 0 || shell.activeFor != nullptr);
  settle();
}

void InProcessShell::startLine(const std::string& line) {
  // The shell reads the text through a pointer, so the copy must outlive the turns.
  line_ = line;
  shell.pendingText = line_.data();
}

void InProcessShell::turn() { pendingCode_ = runTurn(pendingCode_); }

bool InProcessShell::linePending() const {
  return shell.pendingText != nullptr && *shell.pendingText != '\0';
}

void InProcessShell::settle() {
  recover(pendingCode_);
  pendingCode_ = 0;
  resetTurn();
}

std::string InProcessShell::takeOutput() {
  std::string output = console_->output();
  console_->clearOutput();
  return output;
}

std::string InProcessShell::handleTable() {
  std::string entries;
  for (uint8_t handle = 0; handle < handlesShown; ++handle) {
    // An entry is read by swapping in 0xFF, then put back at once to leave the table unchanged.
    const uint8_t entry = host::dos().swapHandleEntry(handle, 0xFF);
    host::dos().swapHandleEntry(handle, entry);
    entries += std::to_string(entry) + " ";
  }
  return entries;
}

}  // namespace zebsh::testing
