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

// The order of keys byte by byte, as the array's own order, taken eight and four bytes at a
// time: the indexes sort a whole directory of keys whenever they are built.
inline bool keyBefore(const EntryKey& a, const EntryKey& b) {
  const auto word = [](const EntryKey& key, int from, int count) {
    uint64_t value = 0;
    for (int i = from; i < from + count; ++i) value = (value << 8) | key[static_cast<std::size_t>(i)];
    return value;
  };
  const uint64_t headA = word(a, 0, 8), headB = word(b, 0, 8);
  return headA != headB ? headA < headB : word(a, 8, 4) < word(b, 8, 4);
}

inline bool sameGeometry(const ZebDrive& a, const ZebDrive& b) {
  return a.number == b.number && a.blockShift == b.blockShift && a.highestBlock == b.highestBlock &&
         a.highestEntry == b.highestEntry && a.extentMask == b.extentMask;
}

}  // namespace zebsh
