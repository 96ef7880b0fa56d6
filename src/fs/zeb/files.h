// Open ZEB files: one being read and one being written, each with its own state, geometry and
// block buffer, so a command can copy from one ZEB file to another on any two drives.
#pragma once

#include <cstdint>

#include "fs/file_types.h"
#include "fs/zeb/allocation.h"
#include "fs/zeb/blocks.h"
#include "fs/zeb/directory.h"
#include "fs/zeb/drive.h"
#include "fs/zeb/stamps.h"

namespace zebsh {

struct ZebOpenFile {
  enum Mode : int16_t { closed = -1, reading = 0, writing = 2 };

  int16_t mode = closed;
  ZebDrive drive;
  uint8_t user = 0;               // the user number the file was opened for
  uint8_t entry[entrySize] = {};  // working copy of the directory entry of extentHeld
  int32_t extentHeld = -1;        // extent number (mask bits cleared) of entry; -1 for none
  DirectoryPlace entryPlace;      // where entry came from or will be written
  int32_t size = 0;
  int32_t position = 0;
  DosStamp stamp;                 // reported, and written at close
  bool stampGiven = false;        // set through fileDateTime
  bool changed = false;           // bytes were written, so close must complete the entries
  bool entryPlaceNeeded = false;  // the entry of the end has no directory place yet
  bool entryNew = false;          // entryPlace is a free entry the file has not written yet
  bool created = false;           // made by a create: a new file, not one added to
  bool failed = false;            // the disk or directory filled up, or the medium changed
  bool mediumChanged = false;     // the medium was changed under the file: nothing more is moved
  int32_t openedSize = 0;         // the size on the disk when opened; a cut may go back to here
  uint16_t ownLastBlock = 0;      // the block at the file's end on the disk (partial, or empty)
  BlockBuffer data;               // the block being read, or the partial block being written
  AllocationVector allocation;    // the writer's picture of the blocks in use on its drive

  // Nothing given, written, taken or failed yet: the state of a file just opened.
  void clearProgress() {
    stampGiven = changed = entryPlaceNeeded = entryNew = created = failed = mediumChanged = false;
    openedSize = 0;
    ownLastBlock = 0;
  }
};

// Where a byte position lies: logical extent, slot of the block map, offset in the block.
struct BlockPosition {
  int32_t extent = 0;
  uint16_t slot = 0;
  uint16_t offset = 0;
};
BlockPosition positionToBlock(int32_t position, const ZebDrive& drive);

// Brings the entry of the file's extent into file.entry (a search unless it is held already).
bool loadExtent(ZebOpenFile& file, int32_t extent);

// The one file being read (closed or open).
ZebOpenFile& zebReader();

FileHandle zebFileOpen(const ZebDrive& drive, const char* name, uint16_t access);
FileHandle zebFileCreate(const ZebDrive& drive, const char* name);
ErrorCode zebFileClose(FileHandle handle);
int32_t zebFileRead(FileHandle handle, void* buffer, uint16_t count);
int32_t zebFileWrite(FileHandle handle, const void* buffer, uint16_t count);
int32_t zebFileSeek(FileHandle handle, int32_t offset, uint8_t origin);
ErrorCode zebFileDateTime(bool set, FileHandle handle, uint16_t& time, uint16_t& date);

// The files a command left open are forgotten (abandonZebFiles of the file-access layer says
// how); stillZebMedium tells whether the writer's drive still holds the ZEB medium it had.
void abandonOpenZebFiles(bool (*stillZebMedium)(uint16_t drive));

// Both files are closed without a word to the disk (the layer starts afresh).
void forgetZebFiles();

// The medium of the drive changed: a file being written there must not go on writing, and a
// file being read there must not go on reading (its entries may name other files' blocks now).
void failZebFilesOn(uint16_t drive);

}  // namespace zebsh
