// The public operations: each takes its key (drive of the path, handle, or search record) and
// becomes either one DOS call or the layer's own ZEB operation.
#include "fs/file_access.h"

#include <cstring>

#include "fs/device_names.h"
#include "fs/error_codes.h"
#include "fs/routing.h"
#include "fs/zeb/blocks.h"
#include "fs/zeb/files.h"
#include "fs/zeb/search.h"
#include "host/host.h"

namespace zebsh {

namespace {

// The drive of the path, when it holds ZEB media; rest is the name after the drive prefix.
bool onZebDrive(const char* path, const char*& rest) {
  const bool zeb = classifyDrive(takeDrivePrefix(path, rest)) == zebMedium;
  if (zeb) rest = zebNameInRoot(rest);
  return zeb;
}

// drive 1-based, 0 = the current DOS drive.
bool zebDriveNumber(uint16_t drive) {
  // Drive 3 becomes 2, that is C, the 0-based number classifyDrive takes; currentDisk already
  // gives that form.
  const uint16_t number = drive == 0 ? host::dos().currentDisk() : static_cast<uint16_t>(drive - 1);
  return classifyDrive(number) == zebMedium;
}

}  // namespace

// A device is the host's on every drive: it never becomes, or stands for, a file of that name on
// a ZEB image (a COPY to CON that is given up deletes nothing there).
FileHandle fileOpen(const char* path, uint16_t mode) {
  const char* rest = nullptr;
  if (!namesHostDevice(path) && onZebDrive(path, rest)) return zebFileOpen(classifiedZebDrive(), rest, mode);
  return host::dos().openFile(path, static_cast<uint8_t>(mode & 0x0F));
}

FileHandle fileCreate(const char* path, uint16_t attributes) {
  const char* rest = nullptr;
  if (!namesHostDevice(path) && onZebDrive(path, rest)) return zebFileCreate(classifiedZebDrive(), rest);
  return host::dos().createFile(path, attributes);
}

ErrorCode fileClose(FileHandle handle) {
  // Only the two ZEB values are singled out, here and in the handle calls below; any other handle
  // goes to DOS, where -1 arrives as 65535.
  if (isZebHandle(handle)) return zebFileClose(handle);
  return host::dos().closeFile(static_cast<uint16_t>(handle));
}

ErrorCode fileCloseWithAttributes(FileHandle handle, uint16_t attributes) {
  if (isZebHandle(handle)) return zebFileClose(handle);
  return host::dos().closeFileWithAttributes(static_cast<uint16_t>(handle), attributes);
}

int32_t fileRead(FileHandle handle, void* buffer, uint16_t count) {
  if (isZebHandle(handle)) return zebFileRead(handle, buffer, count);
  return host::dos().readFile(static_cast<uint16_t>(handle), buffer, count);
}

int32_t fileWrite(FileHandle handle, const void* buffer, uint16_t count) {
  if (isZebHandle(handle)) return zebFileWrite(handle, buffer, count);
  return host::dos().writeFile(static_cast<uint16_t>(handle), buffer, count);
}

int32_t fileSeek(FileHandle handle, int32_t offset, uint8_t origin) {
  if (isZebHandle(handle)) return zebFileSeek(handle, offset, origin);
  const int64_t position = host::dos().seekFile(static_cast<uint16_t>(handle), origin, offset);
  // DX:AX holds the position whole (high word included); an error is its negative code.
  return static_cast<int32_t>(position);
}

ErrorCode fileDateTime(bool set, FileHandle handle, uint16_t& time, uint16_t& date) {
  if (isZebHandle(handle)) return zebFileDateTime(set, handle, time, date);
  // The caller's values go in for setting; when reading, they are replaced only on success.
  host::FileStamp stamp{time, date};
  const int16_t result = host::dos().fileDateTime(static_cast<uint16_t>(handle), set ? 1 : 0, stamp);
  if (result == 0 && !set) {
    time = stamp.time;
    date = stamp.date;
  }
  return result;
}

ErrorCode findFirst(const char* path, uint16_t attributes, SearchRecord& record) {
  record.bytes[2] = searchStarted;
  const char* rest = nullptr;
  if (!namesHostDevice(path) && onZebDrive(path, rest))
    return zebFindFirst(classifiedZebDrive(), rest, attributes, record);
  host::dos().setTransferAddress(record.bytes);
  return host::dos().findFirst(path, attributes);
}

ErrorCode findNext(SearchRecord& record) {
  // Byte 1 holds the search's drive, counted from 0. If that drive no longer holds ZEB media, the
  // search ends with fileNotFound rather than going to DOS.
  if (record.bytes[2] == zebSearchActive) {
    // The search goes on with the geometry of its own drive, whatever drive was used since.
    if (classifyDrive(record.bytes[1]) != zebMedium) return fileNotFound;
    return zebFindNext(classifiedZebDrive(), record);
  }
  // DOS continues from the record at the transfer address, which another search may have moved
  // since findFirst.
  host::dos().setTransferAddress(record.bytes);
  return host::dos().findNext();
}

ErrorCode fileDelete(const char* path) {
  const char* rest = nullptr;
  if (!namesHostDevice(path) && onZebDrive(path, rest)) return zebFileDelete(classifiedZebDrive(), rest);
  return host::dos().deleteFile(path);
}

ErrorCode fileRename(const char* oldPath, const char* newPath) {
  const char* oldRest = nullptr;
  if (!namesHostDevice(oldPath) && onZebDrive(oldPath, oldRest)) {
    const char* newRest = nullptr;
    takeDrivePrefix(newPath, newRest);
    return zebFileRename(classifiedZebDrive(), oldRest, zebNameInRoot(newRest));
  }
  return host::dos().renameFile(oldPath, newPath);
}

int16_t fileAttributes(const char* path, uint16_t attributes, bool set) {
  const char* rest = nullptr;
  if (!namesHostDevice(path) && onZebDrive(path, rest))
    return zebFileAttributes(classifiedZebDrive(), rest, attributes, set);
  return host::dos().fileAttributes(path, set ? 1 : 0, attributes);
}

int16_t diskFreeSpace(uint16_t drive, uint16_t& availableClusters, uint16_t& bytesPerSector,
                      uint16_t& totalClusters) {
  if (zebDriveNumber(drive)) {
    return zebDiskFreeSpace(classifiedZebDrive(), availableClusters, bytesPerSector, totalClusters);
  }
  const host::DiskFreeInfo info = host::dos().diskFree(static_cast<uint8_t>(drive));
  // DOS reports an invalid drive with FFFFh here; the caller's three values are then left
  // untouched.
  if (info.sectorsPerCluster == 0xFFFF) return -1;
  availableClusters = info.freeClusters;
  bytesPerSector = info.bytesPerSector;
  totalClusters = info.totalClusters;
  return static_cast<int16_t>(info.sectorsPerCluster);
}

ErrorCode currentDirectory(uint16_t drive, char* buffer) {
  // On a ZEB drive the empty text is the whole answer: it means the root.
  buffer[0] = 0;
  if (zebDriveNumber(drive)) return 0;
  return host::dos().currentDirectory(static_cast<uint8_t>(drive), buffer);
}

ErrorCode makeDirectory(const char* path) {
  if (classifyDrive(host::dos().currentDisk()) == zebMedium) return -13;
  return host::dos().makeDirectory(path);
}

ErrorCode removeDirectory(const char* path) {
  if (classifyDrive(host::dos().currentDisk()) == zebMedium) return -13;
  return host::dos().removeDirectory(path);
}

void abandonZebFiles() {
  abandonOpenZebFiles([](uint16_t drive) { return classifyDrive(drive) == zebMedium; });
}

// Drops open files and buffered blocks together, so that resetShellState starts a shell with
// neither.
void resetFileAccess() {
  forgetZebFiles();
  forgetAllBlocks();
}

}  // namespace zebsh
