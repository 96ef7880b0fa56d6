#include "fs/zeb_directory.h"

#include <cstring>

#include "fs/zeb_allocation.h"
#include "fs/zeb_names.h"

namespace zebsh {

BlockBuffer& directoryBuffer() {
  static BlockBuffer buffer;
  return buffer;
}

bool searchDirectory(const uint8_t* pattern, const ZebDrive& d, DirectoryPlace& place, uint8_t flags,
                     uint8_t user) {
  const uint16_t size = d.blockSize();
  const uint16_t blocks = d.directoryBlocks();
  // Round a stray offset up to the next entry so an entry is never read across the block end.
  place.offset =
      static_cast<uint16_t>((static_cast<uint32_t>(place.offset) + entrySize - 1) / entrySize * entrySize);
  // The offset returns to 0 only with a new block, so a place at a block's end resumes at the next
  // block's first entry.
  for (; place.block < blocks; ++place.block, place.offset = 0) {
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
  // A freed entry keeps its old name and attribute bits, so the search must accept any name and
  // system entries too.
  std::memset(anyName, '?', sizeof anyName);
  place = DirectoryPlace{};
  return searchDirectory(anyName, d, place, searchSystemFiles, userFree);
}

int32_t zebFileSize(const uint8_t* name, const ZebDrive& d, uint8_t user) {
  uint8_t pattern[zebNameLength];
  std::memcpy(pattern, name, sizeof pattern);
  uint64_t blocks = 0;
  uint8_t records = 0;
  uint8_t bytes = 0;
  uint8_t lastExtent = 0;
  forEachMatch(pattern, d, searchSystemFiles, user, [&](const DirectoryPlace&, const uint8_t* entry) {
    blocks += markEntryBlocks(entry, d, nullptr);
    // The entry of the highest extent holds the length of the last one, wherever it lies.
    if (entry[entryExtent] >= lastExtent) {
      lastExtent = entry[entryExtent];
      records = entry[entryRecordCount];
      bytes = entry[entryByteCount];
    }
    return true;
  });
  if (blocks == 0) return 0;
  // An entry holds at most one full logical extent of records, and a last record at most full.
  if (records > 128) records = 128;
  if (bytes >= 128) bytes = 0;
  uint64_t size =
      ((blocks - 1) * d.blockSize() & ~static_cast<uint64_t>(logicalExtentSize - 1)) + records * 128u;
  if (bytes != 0 && size >= 128) size = size - 128 + bytes;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
}

}  // namespace zebsh
