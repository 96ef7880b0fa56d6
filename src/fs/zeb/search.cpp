#include "fs/zeb/search.h"

#include <cstring>

#include "fs/error_codes.h"
#include "fs/zeb/allocation.h"
#include "fs/zeb/directory.h"
#include "fs/zeb/names.h"
#include "fs/zeb/stamps.h"
#include "shell/shell_state.h"

namespace zebsh {

namespace {

// Record layout of a ZEB search.
constexpr int recAttributes = 0;
constexpr int recDrive = 1;
constexpr int recState = 2;
constexpr int recPattern = 3;
constexpr int recBlock = 14;
constexpr int recOffset = 16;
constexpr int recFoundAttribute = 21;
constexpr int recTime = 22;
constexpr int recDate = 24;
constexpr int recSize = 26;
constexpr int recName = 30;

bool hasBackslash(const char* name) { return std::strchr(name, '\\') != nullptr; }

void putWord(SearchRecord& r, int at, uint16_t v) {
  r.bytes[at] = static_cast<uint8_t>(v & 0xFF);
  r.bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}
uint16_t getWord(const SearchRecord& r, int at) {
  return static_cast<uint16_t>(r.bytes[at] | (r.bytes[at + 1] << 8));
}

uint8_t searchFlags(uint16_t attributes) { return static_cast<uint8_t>(attributes & searchSystemFiles); }

// The entry at place (its block in the directory buffer) as the record's found file.
void reportMatch(const ZebDrive& d, const DirectoryPlace& place, bool label, SearchRecord& record) {
  const uint8_t* entry = entryAt(place);
  uint8_t name[zebNameLength];
  std::memcpy(name, entry + entryName, sizeof name);
  const DosStamp stamp = readStamp(directoryBuffer().bytes, place.offset);
  record.bytes[recFoundAttribute] = label ? static_cast<uint8_t>(attrVolume) : entryAttributes(name);
  putWord(record, recTime, stamp.time);
  putWord(record, recDate, stamp.date);
  const uint32_t size = label ? 0 : static_cast<uint32_t>(zebFileSize(name, d, shell.currentUser));
  for (int i = 0; i < 4; ++i) record.bytes[recSize + i] = static_cast<uint8_t>(size >> (8 * i));
  putWord(record, recBlock, place.block);
  putWord(record, recOffset, place.offset);
  makeDisplayName(name, reinterpret_cast<char*>(record.bytes + recName));
}

// The next match from place on that is the first entry of its file (later extents are passed
// over), unless every entry counts (the label search).
bool searchFirstEntries(const ZebDrive& d, const uint8_t* pattern, DirectoryPlace& place, uint8_t flags,
                        uint8_t user, bool everyEntry) {
  while (searchDirectory(pattern, d, place, flags, user)) {
    if (everyEntry || entryExtentNumber(entryAt(place)) <= d.extentMask) return true;
    place.offset = static_cast<uint16_t>(place.offset + entrySize);
  }
  return false;
}

bool nameExists(const ZebDrive& d, const uint8_t* name) {
  bool exists = false;
  forEachMatch(name, d, searchSystemFiles, shell.currentUser,
               [&](const DirectoryPlace&, const uint8_t* entry) {
                 exists = sameName(name, entry + entryName);
                 return !exists;
               });
  return exists;
}

}  // namespace

ErrorCode zebFindFirst(const ZebDrive& d, const char* name, uint16_t attributes, SearchRecord& record) {
  if (hasBackslash(name)) return pathNotFound;
  uint8_t pattern[zebNameLength];
  makeSearchName(name, pattern);
  const bool label = attributes == attrVolume;
  DirectoryPlace place;
  if (!searchFirstEntries(d, pattern, place, searchFlags(attributes), label ? userLabel : shell.currentUser,
                          label)) {
    return fileNotFound;
  }
  record.bytes[recAttributes] = static_cast<uint8_t>(attributes);
  record.bytes[recDrive] = static_cast<uint8_t>(d.number);
  record.bytes[recState] = zebSearchActive;
  std::memcpy(record.bytes + recPattern, pattern, sizeof pattern);
  reportMatch(d, place, label, record);
  return 0;
}

ErrorCode zebFindNext(const ZebDrive& d, SearchRecord& record) {
  uint8_t pattern[zebNameLength];
  std::memcpy(pattern, record.bytes + recPattern, sizeof pattern);
  DirectoryPlace place{getWord(record, recBlock),
                       static_cast<uint16_t>(getWord(record, recOffset) + entrySize)};
  if (!searchFirstEntries(d, pattern, place, searchFlags(record.bytes[recAttributes]), shell.currentUser,
                          false)) {
    return fileNotFound;
  }
  reportMatch(d, place, false, record);
  return 0;
}

namespace {

// Frees the entry at place (its block is read again: other directory work may have used the
// buffer since the search found it).
void freeEntry(const ZebDrive& d, const DirectoryPlace& place) {
  readZebBlock(d, place.block, directoryBuffer());
  directoryBuffer().bytes[place.offset + entryUser] = userFree;
  writeZebBlock(d, place.block, directoryBuffer());
}

bool isFirstEntry(const ZebDrive& d, const uint8_t* entry) {
  return entryExtentNumber(entry) <= d.extentMask;
}

}  // namespace

ErrorCode zebFileDelete(const ZebDrive& d, const char* name) {
  if (hasBackslash(name)) return pathNotFound;
  uint8_t pattern[zebNameLength];
  makeSearchName(name, pattern);
  ErrorCode result = fileNotFound;
  bool matched = false;
  // File by file, its later entries before its first one: a DEL cut short leaves the file
  // listed and deletable, never entries that no search reaches.
  forEachMatch(pattern, d, searchSystemFiles, shell.currentUser,
               [&](const DirectoryPlace& place, const uint8_t* entry) {
                 matched = true;
                 // Files deleted before a read-only one is met stay deleted.
                 if (entryAttributes(entry + entryName) & attrReadOnly) {
                   result = accessDenied;
                   return false;
                 }
                 if (!isFirstEntry(d, entry)) return true;
                 uint8_t file[zebNameLength];
                 std::memcpy(file, entry + entryName, sizeof file);
                 forEachMatch(file, d, searchSystemFiles, shell.currentUser,
                              [&](const DirectoryPlace& later, uint8_t* other) {
                                if (!sameName(file, other + entryName) || isFirstEntry(d, other)) return true;
                                other[entryUser] = userFree;
                                writeZebBlock(d, later.block, directoryBuffer());
                                return true;
                              });
                 freeEntry(d, place);
                 result = 0;
                 return true;
               });
  // A walk that met no entry of the name changed nothing: a second would meet none either (a
  // create of a new name, the common case, walks the directory once).
  if (result == accessDenied || !matched) return result;
  // Entries whose file has no first entry (a damaged directory) go too.
  forEachMatch(pattern, d, searchSystemFiles, shell.currentUser,
               [&](const DirectoryPlace& place, uint8_t* entry) {
                 if (entryAttributes(entry + entryName) & attrReadOnly) {
                   result = accessDenied;
                   return false;
                 }
                 entry[entryUser] = userFree;
                 writeZebBlock(d, place.block, directoryBuffer());
                 result = 0;
                 return true;
               });
  return result;
}

ErrorCode zebFileRename(const ZebDrive& d, const char* oldName, const char* newName) {
  if (hasBackslash(oldName) || hasBackslash(newName)) return pathNotFound;
  uint8_t oldPattern[zebNameLength];
  uint8_t newPattern[zebNameLength];
  makeSearchName(oldName, oldPattern);
  makeSearchName(newName, newPattern);
  // Two files of one name would merge their extents into one file: the new name must be free,
  // and the old pattern must name one file only (its extents all follow the new name).
  uint8_t first[zebNameLength];
  int files = 0;
  forEachMatch(oldPattern, d, 0, shell.currentUser, [&](const DirectoryPlace&, const uint8_t* entry) {
    if (files == 0) std::memcpy(first, entry + entryName, sizeof first);
    if (files == 0 || !sameName(first, entry + entryName)) ++files;
    return files < 2;
  });
  if (files == 0) return 0;
  // A new name with wildcards, or of blanks only, could not be typed to reach the file again.
  if (files > 1 || hasWildcard(newPattern) || isBlankName(newPattern) || nameExists(d, newPattern))
    return accessDenied;
  if (!holdableName(newPattern)) return fileNotFound;
  forEachMatch(oldPattern, d, 0, shell.currentUser, [&](const DirectoryPlace& place, uint8_t* entry) {
    std::memcpy(entry + entryName, newPattern, sizeof newPattern);
    writeZebBlock(d, place.block, directoryBuffer());
    return true;
  });
  return 0;
}

int16_t zebFileAttributes(const ZebDrive& d, const char* name, uint16_t attributes, bool set) {
  if (set) return accessDenied;
  if (hasBackslash(name)) return pathNotFound;
  // No name is the root, the drive's one directory.
  if (*name == 0) return attrDirectory;
  uint8_t pattern[zebNameLength];
  makeSearchName(name, pattern);
  DirectoryPlace place;
  if (!searchDirectory(pattern, d, place, searchFlags(attributes), shell.currentUser)) return fileNotFound;
  return entryAttributes(entryAt(place) + entryName);
}

int16_t zebDiskFreeSpace(const ZebDrive& d, uint16_t& availableClusters, uint16_t& bytesPerSector,
                         uint16_t& totalClusters) {
  AllocationVector vector;
  buildAllocation(d, vector);
  totalClusters = static_cast<uint16_t>(d.highestBlock + 1);
  bytesPerSector = d.sectorSize();
  availableClusters = vector.countFreeBlocks(d);
  return static_cast<int16_t>(d.blockSize() / d.sectorSize());
}

}  // namespace zebsh
