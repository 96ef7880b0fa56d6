#include "fs/zeb/files.h"

#include <algorithm>
#include <cstring>

#include "fs/device_error.h"
#include "fs/error_codes.h"
#include "fs/zeb/names.h"
#include "fs/zeb/search.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {

namespace {

// Bytes 12 and 14 of an entry number 16 steps of 32 logical extents, so a file holds at most 512
// of them: 8 MiB, the largest file of the format. A larger file would give its later entries the
// numbers of its first ones.
constexpr int32_t extentsNumbered = 512;
constexpr int32_t largestFile = extentsNumbered * logicalExtentSize;

// Built at compile time, so the two buffers cost nothing until a file is opened.
constinit ZebOpenFile reader;
constinit ZebOpenFile writer;

// The writer's allocation vector after a file it created was closed complete holds what the
// disk then held: only the writer takes blocks. Until a block is written again or a medium
// changes (a disk changed by another process is one), which both move zebDiskChanges(), the
// next create on that drive starts from it instead of walking the whole directory again (a
// wildcard COPY onto a ZEB disk would otherwise walk it once more for every file).
struct KeptAllocation {
  bool valid = false;
  ZebDrive drive;
  uint32_t changes = 0;
};
constinit KeptAllocation keptAllocation;

ZebOpenFile* fileOf(FileHandle handle) {
  if (handle == zebFileHandle) return &reader;
  if (handle == zebWriterHandle) return &writer;
  return nullptr;
}

ZebOpenFile* openFileOf(FileHandle handle) {
  ZebOpenFile* file = fileOf(handle);
  return (file != nullptr && file->mode != ZebOpenFile::closed) ? file : nullptr;
}

const uint8_t* fileName(const ZebOpenFile& file) { return file.entry + entryName; }

bool holdsFile(const ZebOpenFile& file, const ZebDrive& d, uint8_t user, const uint8_t* name) {
  return file.mode != ZebOpenFile::closed && file.drive.number == d.number && file.user == user &&
         sameName(fileName(file), name);
}

// The entry at place, of the extent group wanted, becomes the file's working entry.
void holdExtent(ZebOpenFile& file, const DirectoryPlace& place, const uint8_t* entry, int32_t wanted) {
  std::memcpy(file.entry, entry, entrySize);
  file.entryPlace = place;
  file.entryNew = false;
  file.extentHeld = wanted;
}

// A fresh search for the entry of the extent, whatever entry is held now.
bool locateExtent(ZebOpenFile& file, int32_t extent) {
  file.extentHeld = -1;
  return loadExtent(file, extent);
}

DosStamp stampAt(const ZebDrive& d, const DirectoryPlace& place) {
  readZebBlock(d, place.block, directoryBuffer());
  return readStamp(directoryBuffer().bytes, place.offset);
}

// Writes the working entry to its place. An entry written to a free place for the first time
// gets its whole stamp slot, so that no byte of the slot keeps what the free place held; the
// file's update stamp, when given, goes with it in the same write.
void writeEntry(ZebOpenFile& file, const DosStamp* updated = nullptr) {
  BlockBuffer& dir = directoryBuffer();
  readZebBlock(file.drive, file.entryPlace.block, dir);
  std::memcpy(dir.bytes + file.entryPlace.offset, file.entry, entrySize);
  if (file.entryNew) writeNewEntryStamps(dir.bytes, file.entryPlace.offset, clockStamp());
  if (updated != nullptr) writeStamp(dir.bytes, file.entryPlace.offset, *updated);
  file.entryNew = false;
  writeZebBlock(file.drive, file.entryPlace.block, dir);
}

// The file's next entry goes to the first free place; false when the directory is full.
bool takeFreeEntry(ZebOpenFile& file) {
  file.entryNew = findFreeEntry(file.drive, file.entryPlace);
  return file.entryNew;
}

void clearMapFrom(uint8_t* entry, const ZebDrive& d, uint16_t slot) {
  for (uint8_t s = static_cast<uint8_t>(slot); s < d.mapSlots(); ++s) setMapBlock(entry, d, s, 0);
}

// Records the length of a file's last logical extent in its entry: extent byte, byte count of
// the last record, and records used.
void completeEntry(uint8_t* entry, uint8_t user, int32_t extent, int32_t bytesInExtent) {
  entry[entryUser] = user;
  setEntryExtentNumber(entry, extent);
  entry[entryByteCount] = static_cast<uint8_t>(bytesInExtent % recordSize);
  entry[entryRecordCount] =
      static_cast<uint8_t>(bytesInExtent / recordSize + (bytesInExtent % recordSize != 0 ? 1 : 0));
}

void completeEntry(ZebOpenFile& file, int32_t extent, int32_t bytesInExtent) {
  completeEntry(file.entry, file.user, extent, bytesInExtent);
}

// Gives the file a free block for the slot and writes the block buffer to it; the entry of the
// slot gets its directory place first, when it has none yet. The first block attached after
// the end was taken up goes in the slot of the block the file had at its end (its partial last
// block, or the empty one after full ones that files written by earlier versions end with); on a
// full disk that old block is written over in place, as it holds nothing but the file's own
// bytes. A damaged map may name a directory block or another file's block there: that one is
// never written, the disk counts as full.
bool attachNewBlock(ZebOpenFile& file, uint16_t slot) {
  if (file.entryPlaceNeeded) {
    if (!takeFreeEntry(file)) return false;
    file.entryPlaceNeeded = false;
  }
  uint16_t block = file.allocation.findFreeBlock(file.drive);
  if (block != 0) file.allocation.markBlock(block);
  if (block == 0 && file.ownLastBlock != 0 && soleDataBlock(file.drive, file.ownLastBlock)) {
    block = file.ownLastBlock;
  }
  file.ownLastBlock = 0;
  if (block == 0) return false;
  setMapBlock(file.entry, file.drive, static_cast<uint8_t>(slot), block);
  writeZebBlock(file.drive, block, file.data);
  return true;
}

// A block of the file being written is full: store it, and when it was the last slot of the
// entry, write the full entry. The next entry takes a directory place with its first block.
bool storeFullBlock(ZebOpenFile& file, const BlockPosition& at) {
  if (!attachNewBlock(file, at.slot)) return false;
  if (at.slot != file.drive.mapSlots() - 1) return true;
  completeEntry(file, at.extent, logicalExtentSize);
  writeEntry(file);
  clearMapFrom(file.entry, file.drive, 0);
  file.entryPlaceNeeded = true;
  return true;
}

void writeUpdateStamp(ZebOpenFile& file) {
  if (!locateExtent(file, 0)) return;
  BlockBuffer& dir = directoryBuffer();
  readZebBlock(file.drive, file.entryPlace.block, dir);
  writeStamp(dir.bytes, file.entryPlace.offset, file.stamp);
  writeZebBlock(file.drive, file.entryPlace.block, dir);
}

// The last block and the final entry of a file being written. No block follows the data and
// no entry holds no block: a file that ends on a block is described by the entry of its last
// block. False when the partial last block found no room on the disk: the file then ends after
// its last full block. Sets stamped when the final entry is the first one, and so was written
// with the file's stamp.
bool finishWriting(ZebOpenFile& file, bool& stamped) {
  bool stored = true;
  BlockPosition end = positionToBlock(file.size, file.drive);
  if (end.offset != 0 && !attachNewBlock(file, end.slot)) {
    file.size -= end.offset;
    end = positionToBlock(file.size, file.drive);
    stored = false;
  }
  // An end on an entry boundary was described when that entry filled up.
  const bool entryOpen = end.offset != 0 || end.slot != 0 || file.size == 0;
  if (entryOpen && !file.entryPlaceNeeded) {
    int32_t extent = end.extent;
    int32_t bytesInExtent = file.size - end.extent * logicalExtentSize;
    // An end on a logical extent inside the entry is the full extent before it.
    if (bytesInExtent == 0 && file.size > 0) {
      --extent;
      bytesInExtent = logicalExtentSize;
    }
    completeEntry(file, extent, bytesInExtent);
    stamped = (entryExtentNumber(file.entry) & ~file.drive.extentMask) == 0;
    writeEntry(file, stamped ? &file.stamp : nullptr);
  }
  // Every extent of the file carries the byte count of the last record. A file its create made
  // anew whose final entry is its first has no other entry to set (the create deleted every
  // entry of the name).
  if (file.created && stamped) return stored;
  const uint8_t byteCount = static_cast<uint8_t>(file.size % recordSize);
  uint8_t name[zebNameLength];
  std::memcpy(name, fileName(file), sizeof name);
  forEachMatch(name, file.drive, searchSystemFiles, file.user,
               [&](const DirectoryPlace& place, uint8_t* entry) {
                 if (entry[entryByteCount] == byteCount) return true;
                 entry[entryByteCount] = byteCount;
                 writeZebBlock(file.drive, place.block, directoryBuffer());
                 return true;
               });
  return stored;
}

// A file whose writing failed (a full disk or directory, or the largest size reached) keeps
// what reached the disk and is closed with -5; one on a medium that changed is left alone.
ErrorCode closeWriter(ZebOpenFile& file) {
  ErrorCode result = 0;
  if (file.mediumChanged) {
    result = (file.changed || file.stampGiven) ? accessDenied : 0;
  } else if (file.changed || file.stampGiven) {
    bool complete = !file.failed;
    if (!file.stampGiven) file.stamp = clockStamp();
    bool stamped = false;
    if (file.changed && !finishWriting(file, stamped)) complete = false;
    if (!stamped) writeUpdateStamp(file);
    if (!complete) result = accessDenied;
  }
  if (result == 0 && file.created && !file.failed) keptAllocation = {true, file.drive, zebDiskChanges()};
  file.mode = ZebOpenFile::closed;
  return result;
}

void startFile(ZebOpenFile& file, const ZebDrive& d, const uint8_t* name, int16_t mode) {
  file.mode = mode;
  file.drive = d;
  file.user = shell.currentUser;
  std::memset(file.entry, 0, sizeof file.entry);
  file.entry[entryUser] = file.user;
  std::memcpy(file.entry + entryName, name, zebNameLength);
  file.extentHeld = -1;
  file.size = 0;
  file.position = 0;
  file.clearProgress();
  if (mode == ZebOpenFile::reading) {
    // Every byte read comes from the disk; only an ignored read would show what the buffer
    // held, and the buffer clears itself for that.
    file.data.discard();
    return;
  }
  // What a partial block holds past the bytes written reaches the disk. No byte past the
  // drive's block size is ever read or written for this file.
  std::memset(file.data.bytes, 0, d.blockSize());
  file.data.forget();
}

// Makes the file's entries on the disk describe its first size bytes: the entry that holds the
// last of them keeps the blocks up to it and ends there, later entries are deleted, and every
// entry gets the new byte count of the last record. A size on a logical extent boundary is
// described by the full extent before it, as a sizer that counts blocks expects. Blocks beyond
// the end are free once no entry names them.
void cutOnDisk(const ZebDrive& d, const uint8_t* name, uint8_t user, int32_t size) {
  const BlockPosition last = size > 0 ? positionToBlock(size - 1, d) : BlockPosition{0, 0, 0};
  const uint16_t keptSlots = size > 0 ? static_cast<uint16_t>(last.slot + 1) : 0;
  const int32_t endEntry = last.extent & ~static_cast<int32_t>(d.extentMask);
  uint8_t pattern[zebNameLength];
  std::memcpy(pattern, name, sizeof pattern);
  forEachMatch(pattern, d, searchSystemFiles, user, [&](const DirectoryPlace& place, uint8_t* entry) {
    uint8_t before[entrySize];
    std::memcpy(before, entry, entrySize);
    const int32_t number = entryExtentNumber(entry) & ~d.extentMask;
    if (number > endEntry) {
      entry[entryUser] = userFree;
    } else if (number == endEntry) {
      completeEntry(entry, user, last.extent, size - last.extent * logicalExtentSize);
      clearMapFrom(entry, d, keptSlots);
    } else {
      entry[entryByteCount] = static_cast<uint8_t>(size % recordSize);
    }
    // An entry that already ends there is left alone: nothing is written for it (an append that
    // never reached a write-protected disk leaves nothing to undo there).
    if (std::memcmp(before, entry, entrySize) != 0) writeZebBlock(d, place.block, directoryBuffer());
    return true;
  });
}

// Frees every entry of the name and user.
void deleteEntries(const ZebDrive& d, const uint8_t* name, uint8_t user) {
  uint8_t pattern[zebNameLength];
  std::memcpy(pattern, name, sizeof pattern);
  forEachMatch(pattern, d, searchSystemFiles, user, [&](const DirectoryPlace& place, uint8_t* entry) {
    entry[entryUser] = userFree;
    writeZebBlock(d, place.block, directoryBuffer());
    return true;
  });
}

// Prepares the file for writing at its end as it stands on the disk: the entry of the last
// extent becomes the working entry and the last partial block is read back, as if the file had
// been written so far.
void takeEnd(ZebOpenFile& file) {
  const ZebDrive& d = file.drive;
  file.size = zebFileSize(fileName(file), d, file.user);
  buildAllocation(d, file.allocation);
  file.entryPlaceNeeded = false;
  file.failed = false;
  file.ownLastBlock = 0;
  const BlockPosition end = positionToBlock(file.size, d);
  if (locateExtent(file, end.extent)) {
    // The block at the end is the file's own: its partial last block, or the empty block that
    // files written by earlier versions end with when their size fills their blocks.
    const uint16_t last = mapBlock(file.entry, d, static_cast<uint8_t>(end.slot));
    if (end.offset != 0 && last != 0) readZebBlock(d, last, file.data);
    file.ownLastBlock = last;
    // The old last block stays as it is until the new one is on the disk.
    clearMapFrom(file.entry, d, end.slot);
  } else {
    std::memset(file.entry + entryName + zebNameLength, 0, entrySize - entryName - zebNameLength);
    file.entryPlaceNeeded = true;
  }
  file.data.forget();
}

// A write before the end of a ZEB file cuts the file there first: the layer writes only at the
// end of a file. The bytes before the cut must be on the disk already, so the cut goes back at
// most to the size the file had when it was opened.
bool cutAtPosition(ZebOpenFile& file) {
  if (file.mediumChanged || file.position < 0 || file.position > file.openedSize) return false;
  cutOnDisk(file.drive, fileName(file), file.user, file.position);
  takeEnd(file);
  file.openedSize = file.size;
  file.position = file.size;
  file.changed = true;
  return true;
}

// The medium of a file being read changed under it: the blocks its entries name may hold other
// files' bytes now, and the file as it was opened is gone. Like a floppy taken out of the drive,
// the medium is not ready; nothing can bring the old one back, so only Abort is offered. Returns
// only to clean-up, whose read fails.
ErrorCode refuseChangedMedium(const ZebOpenFile& file) {
  constexpr ErrorCode notReady = -21;
  for (;;) {
    const DeviceAnswer answer =
        reportDeviceError(notReady, 0, static_cast<uint8_t>(file.drive.number), directionRead, noServer);
    if (answer == answerAbort) raiseRecovery(Abort);
    if (answer == answerFail) return notReady;
  }
}

// Opens an existing file for writing; new bytes go at its end, or at a cut before it.
FileHandle openForAppend(const ZebDrive& d, const uint8_t* name, const DirectoryPlace& found) {
  if (entryAttributes(name) & attrReadOnly) return accessDenied;
  if (holdsFile(reader, d, shell.currentUser, name)) return accessDenied;
  ZebOpenFile& file = writer;
  startFile(file, d, name, ZebOpenFile::writing);
  file.stamp = stampAt(d, found);
  if (locateExtent(file, 0)) file.stamp = stampAt(d, file.entryPlace);
  takeEnd(file);
  file.openedSize = file.size;
  return zebWriterHandle;
}

// The block that holds the byte at the position, or 0 where no entry or block holds it (a
// damaged directory: that part of the file reads as zeros).
uint16_t blockAt(ZebOpenFile& file, const BlockPosition& at) {
  return loadExtent(file, at.extent) ? mapBlock(file.entry, file.drive, static_cast<uint8_t>(at.slot)) : 0;
}

// How many whole blocks from the file's position on, the first being block, lie side by side on
// the disk and fit in room bytes and in the file.
uint16_t wholeBlocksFrom(ZebOpenFile& file, uint16_t block, uint32_t room) {
  const uint16_t blockSize = file.drive.blockSize();
  const uint32_t whole = std::min(room, static_cast<uint32_t>(file.size - file.position)) / blockSize;
  uint16_t run = 1;
  while (run < whole && blockAt(file, positionToBlock(file.position + static_cast<int32_t>(run) * blockSize,
                                                      file.drive)) == block + run)
    ++run;
  return run;
}

}  // namespace

BlockPosition positionToBlock(int32_t position, const ZebDrive& d) {
  BlockPosition at;
  at.extent = position / logicalExtentSize;
  const uint32_t inEntry = static_cast<uint32_t>(at.extent & d.extentMask) * logicalExtentSize +
                           static_cast<uint32_t>(position & (logicalExtentSize - 1));
  at.slot = static_cast<uint16_t>(inEntry / d.blockSize());
  at.offset = static_cast<uint16_t>(position & (d.blockSize() - 1));
  return at;
}

bool loadExtent(ZebOpenFile& file, int32_t extent) {
  const int32_t wanted = extent & ~static_cast<int32_t>(file.drive.extentMask);
  if (wanted == file.extentHeld) return true;
  uint8_t name[zebNameLength];
  std::memcpy(name, fileName(file), sizeof name);
  bool found = false;
  forEachMatch(name, file.drive, searchSystemFiles, file.user,
               [&](const DirectoryPlace& place, const uint8_t* entry) {
                 if ((entryExtentNumber(entry) & ~file.drive.extentMask) != wanted) return true;
                 holdExtent(file, place, entry, wanted);
                 found = true;
                 return false;
               });
  return found;
}

ZebOpenFile& zebReader() { return reader; }

FileHandle zebFileOpen(const ZebDrive& d, const char* name, uint16_t access) {
  if (std::strchr(name, '\\') != nullptr) return pathNotFound;
  const uint16_t bits = access & 0x0F;
  if (bits > 2) return invalidAccess;
  ZebOpenFile& file = bits == 0 ? reader : writer;
  if (file.mode != ZebOpenFile::closed) return fileAlreadyOpen;
  uint8_t pattern[zebNameLength];
  makeSearchName(name, pattern);
  DirectoryPlace found;
  if (!searchDirectory(pattern, d, found, searchSystemFiles, shell.currentUser)) return fileNotFound;
  // With wildcards the first match in directory order is the file.
  uint8_t matched[zebNameLength];
  std::memcpy(matched, entryAt(found) + entryName, sizeof matched);
  if (bits != 0) return openForAppend(d, matched, found);
  startFile(file, d, matched, ZebOpenFile::reading);
  // The entry found is the first of the name in directory order: when it is of the first
  // extent group, it is the one a search for that group would find.
  const bool firstGroup = (entryExtentNumber(entryAt(found)) & ~d.extentMask) == 0;
  if (firstGroup) holdExtent(file, found, entryAt(found), 0);
  file.size = zebFileSize(matched, d, file.user);
  file.stamp = stampAt(d, found);
  if (!firstGroup && loadExtent(file, 0)) file.stamp = stampAt(d, file.entryPlace);
  return zebFileHandle;
}

FileHandle zebFileCreate(const ZebDrive& d, const char* name) {
  if (std::strchr(name, '\\') != nullptr) return pathNotFound;
  uint8_t pattern[zebNameLength];
  makeSearchName(name, pattern);
  // A wildcard would delete every file it matches and leave a name no one can type; no name at
  // all would leave an entry no name reaches.
  if (hasWildcard(pattern) || isBlankName(pattern)) return accessDenied;
  // A byte the format cannot hold in a name is refused before anything is written, as a DOS
  // drive refuses an invalid name.
  if (!holdableName(pattern)) return fileNotFound;
  if (holdsFile(reader, d, shell.currentUser, pattern)) return accessDenied;
  const ErrorCode deleted = zebFileDelete(d, name);
  if (deleted != 0 && deleted != -2) return deleted;
  // Taken before the new entry is written, which counts as a change.
  const bool allocationKept =
      keptAllocation.valid && keptAllocation.drive == d && keptAllocation.changes == zebDiskChanges();
  DirectoryPlace place;
  if (!findFreeEntry(d, place)) return accessDenied;
  // A create takes over the file being written; the earlier one is abandoned unclosed.
  ZebOpenFile& file = writer;
  startFile(file, d, pattern, ZebOpenFile::writing);
  file.entryPlace = place;
  file.entryNew = true;
  file.stamp = clockStamp();
  // Written with its stamps at once: a file left unclosed (its command abandoned) shows when it
  // was made, not the stamp its place held before.
  writeEntry(file);
  // Only an entry that reached the disk is a file to be cleared away if its command is
  // abandoned; a create left by Abort made nothing.
  file.created = true;
  file.changed = true;
  if (!allocationKept) buildAllocation(d, file.allocation);
  return zebWriterHandle;
}

ErrorCode zebFileClose(FileHandle handle) {
  ZebOpenFile* file = openFileOf(handle);
  if (file == nullptr) return invalidHandle;
  if (file == &writer) {
    // A close during clean-up (the handle's owner going after Abort) writes nothing: the blocks
    // and entries it would finish may be the very ones that failed, and a dialogue there could
    // not leave. The file stays open for abandonZebFiles, which cuts it back or removes it at
    // the head of the next turn.
    if (cleaningUp()) return 0;
    return closeWriter(*file);
  }
  file->mode = ZebOpenFile::closed;
  return 0;
}

int32_t zebFileRead(FileHandle handle, void* buffer, uint16_t count) {
  ZebOpenFile* file = openFileOf(handle);
  if (file == nullptr) return invalidHandle;
  if (file->mode != ZebOpenFile::reading) return accessDenied;
  if (file->mediumChanged) return refuseChangedMedium(*file);
  auto* out = static_cast<uint8_t*>(buffer);
  const ZebDrive& d = file->drive;
  const uint16_t blockSize = d.blockSize();
  uint32_t done = 0;
  while (done < count && file->position >= 0 && file->position < file->size) {
    const BlockPosition at = positionToBlock(file->position, d);
    const uint32_t n =
        std::min({static_cast<uint32_t>(count - done), static_cast<uint32_t>(file->size - file->position),
                  static_cast<uint32_t>(blockSize - at.offset)});
    const uint16_t block = blockAt(*file, at);
    if (block != 0 && n == blockSize) {
      // Whole blocks go to the caller straight, those that follow one another on the disk in
      // one read.
      const uint16_t run = wholeBlocksFrom(*file, block, count - done);
      readZebBlocks(d, block, run, out + done, file->data);
      file->position += static_cast<int32_t>(run) * blockSize;
      done += static_cast<uint32_t>(run) * blockSize;
      continue;
    }
    if (block != 0) {
      readZebBlock(d, block, file->data);
      std::memcpy(out + done, file->data.bytes + at.offset, n);
    } else {
      std::memset(out + done, 0, n);
    }
    file->position += static_cast<int32_t>(n);
    done += n;
  }
  return static_cast<int32_t>(done);
}

int32_t zebFileWrite(FileHandle handle, const void* buffer, uint16_t count) {
  ZebOpenFile* file = openFileOf(handle);
  if (file == nullptr) return invalidHandle;
  // Only a file being written takes bytes; a write of nothing sets the end of the file.
  if (file->mode != ZebOpenFile::writing) return accessDenied;
  if (file->position != file->size && !(file->position < file->size && cutAtPosition(*file)))
    return accessDenied;
  if (file->failed) return 0;
  if (count == 0) return 0;
  if (file->position + count > largestFile) {
    file->failed = true;
    return 0;
  }
  file->changed = true;
  const auto* in = static_cast<const uint8_t*>(buffer);
  const uint16_t blockSize = file->drive.blockSize();
  uint32_t done = 0;
  while (done < count) {
    const BlockPosition at = positionToBlock(file->position, file->drive);
    const uint32_t n =
        std::min(static_cast<uint32_t>(count - done), static_cast<uint32_t>(blockSize - at.offset));
    std::memcpy(file->data.bytes + at.offset, in + done, n);
    file->data.forget();
    file->position += static_cast<int32_t>(n);
    file->size = file->position;
    done += n;
    if (at.offset + n == blockSize && !storeFullBlock(*file, at)) {
      // The block found no room: the file ends after the last one that did.
      file->position -= blockSize;
      file->size = file->position;
      file->failed = true;
      return 0;
    }
  }
  return count;
}

int32_t zebFileSeek(FileHandle handle, int32_t offset, uint8_t origin) {
  ZebOpenFile* file = openFileOf(handle);
  if (file == nullptr) return invalidHandle;
  // Positions wrap in 32 bits as the registers would; reading outside the file gives nothing.
  const auto plus = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  };
  if (origin == 0) file->position = offset;
  if (origin == 1) file->position = plus(file->position, offset);
  if (origin == 2) file->position = plus(file->size, offset);
  return file->position;
}

ErrorCode zebFileDateTime(bool set, FileHandle handle, uint16_t& time, uint16_t& date) {
  ZebOpenFile* file = openFileOf(handle);
  if (file == nullptr) return invalidHandle;
  if (set) {
    file->stamp = DosStamp{time, date};
    file->stampGiven = true;
  } else {
    time = file->stamp.time;
    date = file->stamp.date;
  }
  return 0;
}

void failZebFilesOn(uint16_t drive) {
  if (reader.mode != ZebOpenFile::closed && reader.drive.number == drive) reader.mediumChanged = true;
  if (writer.mode == ZebOpenFile::closed || writer.drive.number != drive) return;
  writer.failed = true;
  writer.mediumChanged = true;
}

void forgetZebFiles() {
  keptAllocation.valid = false;
  reader.mode = ZebOpenFile::closed;
  writer.mode = ZebOpenFile::closed;
}

void abandonOpenZebFiles(bool (*stillZebMedium)(uint16_t drive)) {
  reader.mode = ZebOpenFile::closed;
  if (writer.mode == ZebOpenFile::closed) return;
  // The writer is closed however this ends, also when a dialogue on the way is answered with
  // Abort: the next turn must not try again.
  struct CloseOnExit {
    ZebOpenFile& file;
    ~CloseOnExit() { file.mode = ZebOpenFile::closed; }
  } closing{writer};
  if (writer.mediumChanged || !(writer.created || writer.changed)) return;
  // Classifying the drive again notices a medium changed since the command (that marks the
  // writer) and makes sure the drive still holds ZEB media.
  if (!stillZebMedium(writer.drive.number) || writer.mediumChanged) return;
  if (writer.created) {
    deleteEntries(writer.drive, fileName(writer), writer.user);
  } else {
    // A file being added to ends again where it ended before the additions.
    cutOnDisk(writer.drive, fileName(writer), writer.user, writer.openedSize);
  }
}

}  // namespace zebsh
