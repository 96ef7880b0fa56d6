#include "commands/copy_devices.h"

#include <cstring>

namespace zebsh {
namespace {

// Each device twice, bare and with its colon; the index of a device is its row divided by two.
constexpr const char* deviceNames[] = {
    "con", "con:", "prn", "prn:", "lpt1", "lpt1:", "aux", "aux:", "com1", "com1:", "nul", "nul:"};

const char* afterDrivePrefix(const char* path) { return (path[0] != 0 && path[1] == ':') ? path + 2 : path; }

// The device's index (0 con, 1 prn, 2 lpt1, 3 aux, 4 com1, 5 nul), or -1 for any other name.
int16_t deviceIndexOf(const char* name) {
  // Every device name starts with one of these letters: most file names are ruled out at once.
  if (name[0] == 0 || std::strchr("cpaln", name[0]) == nullptr) return -1;
  int16_t row = 0;
  for (const char* device : deviceNames) {
    if (std::strcmp(name, device) == 0) return static_cast<int16_t>(row / 2);
    ++row;
  }
  return -1;
}

}  // namespace

bool isDeviceName(char* name, CopyState& state) {
  const int16_t index = deviceIndexOf(name);
  if (index < 0) return false;
  const std::size_t length = std::strlen(name);
  if (name[length - 1] == ':') name[length - 1] = 0;
  state.deviceIndex = index;
  return true;
}

bool pathNamesDevice(const char* path) { return deviceIndexOf(afterDrivePrefix(path)) >= 0; }

}  // namespace zebsh
