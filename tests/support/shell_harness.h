// An in-process shell on a real platform: drives on temporary host directories and disk images,
// a scripted console and a fixed clock. Each test builds one, adds drives, types and runs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace zebsh::testing {

// The moment the harness's clock starts: 1991-05-06 07:08:09, a Monday.
platform::LocalTime harnessClockStart();

struct RunResult {
  int exitCode = -1;
  std::string output;  // every byte the shell wrote to the console
};

class ShellHarness {
 public:
  // Drive C: on a fresh temporary directory, current; the clock at 1991-05-06 07:08:09.
  ShellHarness();
  ~ShellHarness();
  // Owns its directory tree: a copy would remove it twice.
  ShellHarness(const ShellHarness&) = delete;
  ShellHarness& operator=(const ShellHarness&) = delete;

  const std::filesystem::path& root() const { return root_; }
  platform::PlatformConfig& config() { return config_; }

  // A DOS drive on a new directory below root(); returns that directory.
  std::filesystem::path addDosDrive(char letter, const std::string& label = {});
  // A ZEB drive on a freshly made image of a named format below root(); returns the image path.
  std::filesystem::path addZebDrive(char letter, const std::string& format, const std::string& label = {},
                                    bool stamps = true);
  // A ZEB drive on a copy of an existing image (such as a fixture); returns the copy's path.
  std::filesystem::path addZebImage(char letter, const std::filesystem::path& image,
                                    const std::string& format);

  // Writes a host file below a drive's directory (path relative to it, "/" separated).
  void writeHostFile(char letter, const std::string& relativePath, const std::string& bytes);
  // Reads a host file below a drive's directory; throws when it cannot be opened.
  std::string readHostFile(char letter, const std::string& relativePath) const;
  std::filesystem::path hostPath(char letter, const std::string& relativePath = {}) const;

  // Runs the shell with this command tail and console input, to its exit. Console input that
  // runs out reads as EXIT typed at the prompt. The platform is built afresh for every run from
  // config(), so drives and settings added before the call take effect.
  RunResult run(const std::string& tail, const std::string& input = {});
  // The same with a console of the test's own (one that acts when a key is read, say).
  RunResult run(const std::string& tail, std::unique_ptr<platform::ScriptedConsole> console);
  // Shorthand: run "/C command" and return its output.
  std::string command(const std::string& commandLine);

 private:
  std::filesystem::path root_;
  platform::PlatformConfig config_;
};

// Path of a fixture file (tests/fixtures/...).
std::filesystem::path fixturePath(const std::string& relative);

}  // namespace zebsh::testing
