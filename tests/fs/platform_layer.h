// The file-access layer on the real platform: the drives of a shell harness's configuration,
// served by a Platform bound for as long as the object lives (the disk queue opened as start-up
// opens it), so tests reach real disk images through the layer alone.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/shell_harness.h"

namespace zebsh::testing {

class PlatformLayer {
 public:
  explicit PlatformLayer(ShellHarness& harness);
  ~PlatformLayer();
  PlatformLayer(const PlatformLayer&) = delete;
  PlatformLayer& operator=(const PlatformLayer&) = delete;

  platform::Platform& platform() { return *platform_; }
  // Everything the console received.
  std::string consoleOutput() const;
  // Keys for the console to serve from now on.
  void type(const std::string& keys);

 private:
  platform::ScriptedConsole* console_ = nullptr;
  std::unique_ptr<platform::Platform> platform_;
};

}  // namespace zebsh::testing
