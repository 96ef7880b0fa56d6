// What tells the entries of one file from those of others, for the indexes of a directory: the
// user byte and the eleven name bytes without their attribute bits; and whether an index built
// for one classification of a drive still describes it.
#pragma once

#include <cstdint>

#include "fs/zeb/drive.h"
#include "fs/zeb/names.h"

namespace zebsh {

// The twelve bytes in two words, the user byte the most significant: comparing the words
// orders keys byte by byte, and the indexes compare keys many times whenever they are built and
// searched.
struct EntryKey {
  uint64_t head = 0;  // the user byte and name bytes 0 to 6
  uint32_t tail = 0;  // name bytes 7 to 10
  bool operator==(const EntryKey&) const = default;
};

inline EntryKey entryKeyOf(uint8_t user, const uint8_t* name) {
  EntryKey key;
  key.head = user;
  for (int i = 0; i < 7; ++i) key.head = (key.head << 8) | static_cast<uint8_t>(name[i] & 0x7F);
  for (int i = 7; i < zebNameLength; ++i) key.tail = (key.tail << 8) | static_cast<uint8_t>(name[i] & 0x7F);
  return key;
}

inline bool keyBefore(const EntryKey& a, const EntryKey& b) {
  return a.head != b.head ? a.head < b.head : a.tail < b.tail;
}

inline bool sameGeometry(const ZebDrive& a, const ZebDrive& b) {
  return a.number == b.number && a.blockShift == b.blockShift && a.highestBlock == b.highestBlock &&
         a.highestEntry == b.highestEntry && a.extentMask == b.extentMask;
}

}  // namespace zebsh
