// What CD, VOL and DIR share about drives and their current directories.
#pragma once

#include <cstdint>

#include "fs/error_codes.h"
#include "fs/file_access.h"

namespace zebsh {

constexpr int16_t driveCount = 26;          // A to Z
constexpr uint16_t directoryTextSize = 64;  // what the current-directory operation fills

// "X:\" and the drive's current directory, which is empty for the root and for ZEB media.
struct DrivePath {
  char text[3 + directoryTextSize] = {};
};
DrivePath currentPathOf(uint16_t drive);

}  // namespace zebsh
