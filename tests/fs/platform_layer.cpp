/*
 * Binds one Platform, built on a scripted console and a fixed clock, as both host services while
 * the object lives.
 */
#include "platform_layer.h"

#include <cstring>

#include "core/startup.h"
#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh::testing {

PlatformLayer::PlatformLayer(ShellHarness& harness) {
  auto console = std::make_unique<platform::ScriptedConsole>();
  // The raw pointer is taken before the move, after which platform_ owns the console.
  console_ = console.get();
  platform::LocalTime start;
  start.year = 1991;
  start.month = 5;
  start.day = 6;
  start.hour = 7;
  start.minute = 8;
  platform_ = std::make_unique<platform::Platform>(harness.config(), std::move(console),
                                                   platform::makeFixedClock(start));
  host::bind(platform_.get(), platform_.get());
  resetShellState();
  shell.commandRunning = true;
  std::memcpy(shell.diskQueue + 8, "MXdisk  ", 8);
  platform_->openQueue(shell.diskQueue);
}

PlatformLayer::~PlatformLayer() {
  resetShellState();
  // Members are destroyed after this body, so the host is unbound before platform_ goes.
  host::bind(nullptr, nullptr);
}

std::string PlatformLayer::consoleOutput() const { return console_->output(); }

void PlatformLayer::type(const std::string& keys) { console_->feed(keys); }

}  // namespace zebsh::testing
