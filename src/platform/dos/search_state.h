// The state of one directory search (DOS calls 4Eh and 4Fh).
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos_names.h"

namespace zebsh::platform {

// One directory search; the record at the transfer address holds its number.
struct SearchState {
  uint16_t generation = 0;
  uint8_t drive = 0;
  uint8_t attributes = 0;
  PaddedName pattern{};
  std::string directoryPath;
  bool subdirectory = false;  // "." and ".." are found in subdirectories only
  std::string parentPath;
  std::string lastKey;  // sort key of the last entry reported
  uint64_t lastUse = 0;
};

}  // namespace zebsh::platform
