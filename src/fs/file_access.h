// The file-access layer: one set of file and directory operations for both kinds of media.
// Each operation routes to DOS or to the shell's own ZEB implementation by its key (the drive
// of the path, the handle, or byte 2 of the search record). Results are non-negative, or a
// negative ErrorCode (minus a DOS error number).
#pragma once

#include <cstdint>

namespace zebsh {

using ErrorCode = int16_t;
using FileHandle = int16_t;
constexpr FileHandle zebFileHandle = 255;

enum MediaKind : uint8_t { zebMedium = 1, dosMedium = 2 };

// DOS attribute bits.
constexpr uint16_t attrReadOnly = 0x01;
constexpr uint16_t attrHidden = 0x02;
constexpr uint16_t attrSystem = 0x04;
constexpr uint16_t attrVolume = 0x08;
constexpr uint16_t attrDirectory = 0x10;
constexpr uint16_t attrArchive = 0x20;

// The 43-byte record of findFirst/findNext, in the layout of the DOS search record.
struct SearchRecord {
  uint8_t bytes[43] = {};

  uint8_t attribute() const { return bytes[21]; }
  uint16_t time() const { return static_cast<uint16_t>(bytes[22] | (bytes[23] << 8)); }
  uint16_t date() const { return static_cast<uint16_t>(bytes[24] | (bytes[25] << 8)); }
  uint32_t size() const {
    return static_cast<uint32_t>(bytes[26]) | (static_cast<uint32_t>(bytes[27]) << 8) |
           (static_cast<uint32_t>(bytes[28]) << 16) | (static_cast<uint32_t>(bytes[29]) << 24);
  }
  const char* name() const { return reinterpret_cast<const char*>(bytes + 30); }
};

MediaKind classifyDrive(uint16_t drive);
// The drive (0 = A) named by the path's prefix, or the current DOS drive; rest is set to the
// name after the prefix (one backslash after the colon skipped).
uint16_t takeDrivePrefix(const char* path, const char*& rest);

// File handle operations.
FileHandle fileOpen(const char* path, uint16_t mode);
FileHandle fileCreate(const char* path, uint16_t attributes);
ErrorCode fileClose(FileHandle handle);
int16_t fileRead(FileHandle handle, void* buffer, uint16_t count);
int16_t fileWrite(FileHandle handle, const void* buffer, uint16_t count);
int32_t fileSeek(FileHandle handle, int32_t offset, uint8_t origin);
ErrorCode fileDateTime(bool set, FileHandle handle, uint16_t& time, uint16_t& date);

// Directory and name operations.
ErrorCode findFirst(const char* path, uint16_t attributes, SearchRecord& record);
ErrorCode findNext(SearchRecord& record);
ErrorCode fileDelete(const char* path);
ErrorCode fileRename(const char* oldPath, const char* newPath);
int16_t fileAttributes(const char* path, uint16_t attributes, bool set);
// drive 1-based, 0 = current; returns sectors per cluster or -1 for an invalid drive.
int16_t diskFreeSpace(uint16_t drive, uint16_t& availableClusters, uint16_t& bytesPerSector,
                      uint16_t& totalClusters);
// buffer of 64 bytes: the directory without drive and leading backslash.
ErrorCode currentDirectory(uint16_t drive, char* buffer);
ErrorCode makeDirectory(const char* path);
ErrorCode removeDirectory(const char* path);

// Back to the start state: no ZEB file open, empty block buffer and cache.
void resetFileAccess();

}  // namespace zebsh
