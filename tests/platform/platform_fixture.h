// A platform on a fresh temporary directory (drive C:, current), with a scripted console and a
// fixed clock at 1991-05-06 07:08:09, for calling the services directly.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/platform.h"

namespace zebsh::platform::testing {

namespace fs = std::filesystem;

class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest();
  ~PlatformTest() override;

  // (Re)builds the platform from config; console input as given.
  Platform& start(const std::string& input = {});
  Platform& p() { return platform_ ? *platform_ : start(); }
  ScriptedConsole& console() { return *console_; }

  fs::path addDrive(char letter, const std::string& label = {});
  void write(const fs::path& path, const std::string& bytes);
  std::string read(const fs::path& path);
  // Creates the file through DOS and writes bytes to it; fails the test when it cannot.
  void dosWrite(const char* path, const std::string& bytes);
  std::string dosRead(const char* path);

  static LocalTime startTime();

  fs::path root_;
  fs::path c_;
  PlatformConfig config;

 private:
  std::unique_ptr<Platform> platform_;
  ScriptedConsole* console_ = nullptr;
};

}  // namespace zebsh::platform::testing
