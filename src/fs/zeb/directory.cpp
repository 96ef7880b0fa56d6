/*
 * Walks a ZEB directory entry by entry, comparing user and name. All searches share one block
 * buffer, so an entry pointer lasts only until another directory block is read. Free entries come
 * from the same search, as do file sizes when the index gives no totals.
 */
#include "fs/zeb/directory.h"

#include <cstring>

#include "fs/zeb/name_index.h"
#include "fs/zeb/names.h"
#include "fs/zeb/size_index.h"

namespace zebsh {

BlockBuffer& directoryBuffer() {
  static constinit BlockBuffer buffer;
  return buffer;
}

bool searchDirectory(const uint8_t* pattern, const ZebDrive& d, DirectoryPlace& place, uint8_t flags,
                     uint8_t user) {
  if (place.block == 0 && place.offset == 0) {
    bool found = false;
    if (indexedFirstEntry(pattern, d, flags, user, place, found)) return found;
  }
  const uint16_t size = d.blockSize();
  const uint16_t blocks = d.directoryBlocks();
  // Round a stray offset up to the next entry so an entry is never read across the block end.
  place.offset =
      static_cast<uint16_t>((static_cast<uint32_t>(place.offset) + entrySize - 1) / entrySize * entrySize);
  for (; place.block < blocks; ++place.block, place.offset = 0) {
    // After the last entry of a 1024-byte block a resumed walk arrives with offset 1024, and goes
    // on at offset 0 of the next block.
    if (place.offset >= size) continue;
    BlockBuffer& buffer = directoryBuffer();
    readZebBlock(d, place.block, buffer);
    for (; place.offset < size; place.offset = static_cast<uint16_t>(place.offset + entrySize)) {
      const uint8_t* entry = buffer.bytes + place.offset;
      const bool system = (entry[entryName + 9] & 0x80) != 0;
      if (entry[entryUser] == user && matchName(pattern, entry + entryName) &&
          (!system || (flags & searchSystemFiles) != 0)) {
        return true;
      }
    }
  }
  return false;
}

bool findFreeEntry(const ZebDrive& d, DirectoryPlace& place) {
  uint8_t anyName[zebNameLength];
  std::memset(anyName, '?', sizeof anyName);
  place = DirectoryPlace{};
  // A free entry whose name bytes still carry the system bit would be passed over without this
  // flag.
  return searchDirectory(anyName, d, place, searchSystemFiles, userFree);
}

int32_t zebFileSize(const uint8_t* name, const ZebDrive& d, uint8_t user) {
  SizeTotals totals;
  if (indexedTotals(name, d, user, totals)) return totals.size(d);
  uint8_t pattern[zebNameLength];
  // The walk refills directoryBuffer(), so a name pointing into it could change midway without
  // this copy.
  std::memcpy(pattern, name, sizeof pattern);
  forEachMatch(pattern, d, searchSystemFiles, user, [&](const DirectoryPlace&, const uint8_t* entry) {
    totals.add(entry, d);
    return true;
  });
  return totals.size(d);
}

}  // namespace zebsh
