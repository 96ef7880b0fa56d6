// What tells the entries of one file from those of others, for the indexes of a directory: the
// user byte and the eleven name bytes without their attribute bits; and whether an index built
// for one classification of a drive still describes it.
#pragma once

#include <array>
#include <cstdint>

#include "fs/zeb/drive.h"
#include "fs/zeb/names.h"

namespace zebsh {

using EntryKey = std::array<uint8_t, 1 + zebNameLength>;

inline EntryKey entryKeyOf(uint8_t user, const uint8_t* name) {
  EntryKey key;
  key[0] = user;
  for (int i = 0; i < zebNameLength; ++i) key[1 + i] = static_cast<uint8_t>(name[i] & 0x7F);
  return key;
}

inline bool sameGeometry(const ZebDrive& a, const ZebDrive& b) {
  return a.number == b.number && a.blockShift == b.blockShift && a.highestBlock == b.highestBlock &&
         a.highestEntry == b.highestEntry && a.extentMask == b.extentMask;
}

}  // namespace zebsh
