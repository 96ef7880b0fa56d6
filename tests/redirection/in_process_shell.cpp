#include "redirection/in_process_shell.h"

#include "core/command_cycle.h"
#include "core/startup.h"
#include "host/host.h"
#include "shell/arena.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh::testing {
namespace {

constexpr uint8_t handlesShown = 8;
constexpr uint16_t prefixParagraphs = 0x10;
constexpr uint16_t fullDataSegmentParagraphs = 0x1000;

platform::LocalTime start() {
  platform::LocalTime t;
  t.year = 1991;
  t.month = 5;
  t.day = 6;
  t.hour = 7;
  t.minute = 8;
  t.second = 9;
  return t;
}

}  // namespace

InProcessShell::InProcessShell(ShellHarness& harness, std::unique_ptr<platform::ScriptedConsole> console) {
  if (!console) console = std::make_unique<platform::ScriptedConsole>();
  console_ = console.get();
  platform_ = std::make_unique<platform::Platform>(harness.config(), std::move(console),
                                                   platform::makeFixedClock(start()));
  host::bind(platform_.get(), platform_.get());
  resetShellState();
  // What the program's start does before the shell's main routine.
  host::DosServices& dos = host::dos();
  shell.programSegment = dos.programSegment();
  dos.setBreakHandler(onBreak);
  shell.neededParagraphs = static_cast<uint16_t>(prefixParagraphs + (dataAreaEnd + 15) / 16);
  shell.fullParagraphs = prefixParagraphs + fullDataSegmentParagraphs;
  dos.resizeMemory(shell.neededParagraphs);
  shell.processDescriptor = host::native().processDescriptor();
  initialiseShell("");
  shell.pendingText = nullptr;
  shell.echoOn = true;
  shell.commandRunning = false;
  takeOutput();
}

InProcessShell::~InProcessShell() {
  host::bind(nullptr, nullptr);
  platform_.reset();
}

void InProcessShell::runLine(const std::string& line) {
  startLine(line);
  do {
    turn();
  } while (linePending() || shell.batchDepth != 0 || shell.activeFor != nullptr);
  settle();
}

void InProcessShell::startLine(const std::string& line) {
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
    const uint8_t entry = host::dos().swapHandleEntry(handle, 0xFF);
    host::dos().swapHandleEntry(handle, entry);
    entries += std::to_string(entry) + " ";
  }
  return entries;
}

}  // namespace zebsh::testing
