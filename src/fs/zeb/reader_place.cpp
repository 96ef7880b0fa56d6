/*
 * Saves the state of the one shared ZEB reader into a single static place and restores it later
 * for the same owner. Putting aside closes the reader, so other commands can use it; taking up
 * succeeds only if the reader is closed again and the disk change count is unmoved.
 */
#include "fs/zeb/reader_place.h"

#include <cstring>

#include "fs/zeb/files.h"

namespace zebsh {

namespace {

// What a file being read is, apart from its block buffer: the buffer keeps the marker of the
// block it holds, which stays true while no one reads another block into it.
struct ReaderPlace {
  // Null means no place is kept, whatever the other fields still hold.
  const void* owner = nullptr;
  uint32_t changes = 0;
  ZebDrive drive;
  uint8_t user = 0;
  uint8_t entry[entrySize] = {};
  int32_t extentHeld = -1;
  DirectoryPlace entryPlace;
  int32_t size = 0;
  int32_t position = 0;
  DosStamp stamp;
  int32_t openedSize = 0;
};

ReaderPlace kept;

}  // namespace

void putZebReaderAside(const void* owner) {
  ZebOpenFile& file = zebReader();
  // Cleared before the checks, so a refused call also loses any earlier place.
  kept.owner = nullptr;
  if (file.mode != ZebOpenFile::reading || file.mediumChanged) {
    file.mode = ZebOpenFile::closed;
    return;
  }
  kept.owner = owner;
  kept.changes = zebDiskChanges();
  kept.drive = file.drive;
  kept.user = file.user;
  std::memcpy(kept.entry, file.entry, entrySize);
  kept.extentHeld = file.extentHeld;
  kept.entryPlace = file.entryPlace;
  kept.size = file.size;
  kept.position = file.position;
  kept.stamp = file.stamp;
  kept.openedSize = file.openedSize;
  file.mode = ZebOpenFile::closed;
}

FileHandle takeUpZebReader(const void* owner, bool (*stillZebMedium)(uint16_t drive)) {
  if (owner == nullptr || kept.owner != owner) return -1;
  // A place serves one attempt: it is gone even when the checks below fail.
  kept.owner = nullptr;
  ZebOpenFile& file = zebReader();
  // The medium is asked about before the count is compared, so a change noticed during that call
  // still counts.
  if (file.mode != ZebOpenFile::closed || !stillZebMedium(kept.drive.number) ||
      kept.changes != zebDiskChanges()) {
    return -1;
  }
  file.mode = ZebOpenFile::reading;
  file.drive = kept.drive;
  file.user = kept.user;
  std::memcpy(file.entry, kept.entry, entrySize);
  file.extentHeld = kept.extentHeld;
  file.entryPlace = kept.entryPlace;
  file.size = kept.size;
  file.position = kept.position;
  file.stamp = kept.stamp;
  file.clearProgress();
  // Set after clearProgress(), so the kept value is the one that stays.
  file.openedSize = kept.openedSize;
  return zebFileHandle;
}

void dropZebReaderPlace(const void* owner) {
  // Another owner's place is left alone.
  if (kept.owner == owner) kept.owner = nullptr;
}

}  // namespace zebsh
