// Walks of a ZEB directory: search by pattern and user, free entries, file sizes. Directory
// blocks are read into a buffer of their own, so no walk disturbs the block a file is reading
// or the partial block of a file being written.
#pragma once

#include <cstdint>

#include "fs/zeb/blocks.h"
#include "fs/zeb/drive.h"
#include "fs/zeb/entry.h"

namespace zebsh {

constexpr uint8_t searchSystemFiles = 0x04;

BlockBuffer& directoryBuffer();

struct DirectoryPlace {
  uint16_t block = 0;
  uint16_t offset = 0;
};

// From place on (the entry there is examined first), the first entry of user whose name the
// pattern matches, system files only with searchSystemFiles in flags. True with place on it and
// its block in directoryBuffer(); false at the end of the directory. A place outside the
// directory, or not on an entry boundary, is taken to the next entry boundary.
bool searchDirectory(const uint8_t* pattern, const ZebDrive& drive, DirectoryPlace& place, uint8_t flags,
                     uint8_t user);

// The entry at place inside directoryBuffer() (valid right after a search found it).
inline uint8_t* entryAt(const DirectoryPlace& place) { return directoryBuffer().bytes + place.offset; }

// Calls visit(place, entry) for every match from the directory's start, in directory order,
// until it returns false. visit may write the block or do other directory work; the walk goes
// on after the place it was given.
template <typename Visit>
void forEachMatch(const uint8_t* pattern, const ZebDrive& drive, uint8_t flags, uint8_t user, Visit visit) {
  DirectoryPlace place;
  while (searchDirectory(pattern, drive, place, flags, user)) {
    if (!visit(place, entryAt(place))) return;
    place.offset = static_cast<uint16_t>(place.offset + entrySize);
  }
}

bool findFreeEntry(const ZebDrive& drive, DirectoryPlace& place);
// Sum of the sizes of every entry of the name and user; the entry of the highest extent gives
// the length of the last one.
int32_t zebFileSize(const uint8_t* name, const ZebDrive& drive, uint8_t user);

}  // namespace zebsh
