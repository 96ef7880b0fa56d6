// Drives for the command tests: the two ZEB fixture images, and host files with chosen
// modification times.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "support/shell_harness.h"

namespace zebsh::testing {

// A copy of the 8-inch single-density fixture (label FIXTURE) on the drive.
inline void addSssdFixture(ShellHarness& harness, char letter) {
  harness.addZebImage(letter, fixturePath("zeb/8in-sssd.img"), "8in-sssd");
}

// A copy of the 4 MiB hard-disk fixture (label HARDDISK) on the drive.
inline void addHdFixture(ShellHarness& harness, char letter) {
  harness.addZebImage(letter, fixturePath("zeb/hd-4m.img"), "hd-4m");
}

// Sets a host file's modification time to a local date and time, as a DOS drive reports it.
inline void setModified(const std::filesystem::path& path, int year, int month, int day, int hour,
                        int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

// A host file written and dated in one step, by default at the harness clock's 1991-05-06 07:08.
struct LocalStamp {
  int year = 1991, month = 5, day = 6, hour = 7, minute = 8;
};
inline void writeDatedFile(ShellHarness& harness, char letter, const std::string& name,
                           const std::string& bytes, LocalStamp stamp = {}) {
  harness.writeHostFile(letter, name, bytes);
  setModified(harness.hostPath(letter, name), stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute);
}

// Whether a host file exists under a DOS drive, with the host's case ignored: the shell may
// hand DOS names to the host in either case.
inline bool hostFileExists(const ShellHarness& harness, char letter, const std::string& relativePath) {
  std::filesystem::path here = harness.hostPath(letter);
  const auto upper = [](std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
  };
  for (const auto& part : std::filesystem::path(relativePath)) {
    bool found = false;
    if (!std::filesystem::is_directory(here)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(here)) {
      if (upper(entry.path().filename().string()) == upper(part.string())) {
        here = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Gives a host file DOS attributes through the host's own attribute service (43h), as a DOS
// tool would; the platform keeps them with the file, so later runs see them.
inline void setDosAttributes(ShellHarness& harness, const std::string& dosPath, uint16_t attributes) {
  platform::Platform host(harness.config(), std::make_unique<platform::ScriptedConsole>(),
                          platform::makeFixedClock({}));
  ASSERT_EQ(host.fileAttributes(dosPath.c_str(), 1, attributes), 0) << dosPath;
}

// The free space of a host directory is the host's; the summary's 10-column field for it is
// replaced by "<free>" so that everything else can be compared byte for byte.
inline std::string withFreeSpaceMasked(std::string output) {
  const std::string marker = " Fil(er)";
  for (std::size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
    output.replace(at + marker.size(), 10, "<free>");
  }
  return output;
}

inline std::string maskedSummary(unsigned shown) {
  return "\r\n" + std::string(9 - std::to_string(shown).size(), ' ') + std::to_string(shown) +
         " Fil(er)<free> bytes fri\r\n";
}

}  // namespace zebsh::testing
