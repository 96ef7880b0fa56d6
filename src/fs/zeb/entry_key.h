// What tells the entries of one file from those of others, for the indexes of a directory: the
// user byte and the eleven name bytes without their attribute bits; and whether an index built
// for one classification of a drive still describes it.
#pragma once

#include <cstdint>

#include "fs/zeb/drive.h"
#include "fs/zeb/names.h"

namespace zebsh {

// The twelve bytes in three words, the user byte the most significant: comparing the words
// orders keys byte by byte, and the indexes compare keys many times whenever they are built and
// searched. Words of 32 bits keep the key at twelve bytes, as an index holds one per entry.
struct EntryKey {
  uint32_t words[3] = {};
  bool operator==(const EntryKey&) const = default;
};

inline EntryKey entryKeyOf(uint8_t user, const uint8_t* name) {
  EntryKey key;
  uint32_t word = user;
  for (int i = 0; i < zebNameLength; ++i) {
    word = (word << 8) | static_cast<uint8_t>(name[i] & 0x7F);
    if (i % 4 == 2) {
      key.words[i / 4] = word;
      word = 0;
    }
  }
  return key;
}

inline bool keyBefore(const EntryKey& a, const EntryKey& b) {
  if (a.words[0] != b.words[0]) return a.words[0] < b.words[0];
  if (a.words[1] != b.words[1]) return a.words[1] < b.words[1];
  return a.words[2] < b.words[2];
}

inline bool sameGeometry(const ZebDrive& a, const ZebDrive& b) {
  return a.number == b.number && a.blockShift == b.blockShift && a.highestBlock == b.highestBlock &&
         a.highestEntry == b.highestEntry && a.extentMask == b.extentMask;
}

}  // namespace zebsh
