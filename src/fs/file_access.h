// The file-access layer: one set of file and directory operations for both kinds of media.
// Each operation routes to DOS or to the shell's own ZEB implementation by its key (the drive
// of the path, the handle, or byte 2 of the search record). Results are non-negative, or a
// negative ErrorCode (minus a DOS error number).
#pragma once

#include <cstdint>

#include "fs/file_types.h"

namespace zebsh {

MediaKind classifyDrive(uint16_t drive);
// The drive (0 = A) named by the path's prefix, or the current DOS drive; rest is set to the
// name after the prefix (one backslash after the colon skipped).
uint16_t takeDrivePrefix(const char* path, const char*& rest);
// A name on a ZEB drive, as rest of takeDrivePrefix: the root is the drive's one directory, so
// "." and ".." at the start (with a backslash after them) stay in it and are passed over.
const char* zebNameInRoot(const char* rest);

// File handle operations. Read and write return the byte count in 32 bits so that a count
// above 32767 is never mistaken for an error.
//
// On a ZEB drive, fileOpen with access 0 gives zebFileHandle and access 1 or 2 zebWriterHandle
// (-5 for a read-only file, or for the file open for reading; -12 for other access values). A
// second open of the same kind while one is open gives -15; fileCreate instead takes over the
// file being written. The writer takes bytes at the file's end; a write before it first cuts
// the file there, when that point lies within the file as it was opened (-5 beyond it, and past
// the end). The writer reads nothing (-5); a write of 0 for a nonzero count means the disk or directory is
// full, or the file would grow past 4 MiB (256 logical extents, all an entry's extent byte can number).
// Open modes: the access in bits 0-2, the sharing in bits 4-6.
constexpr uint16_t openRead = 0x00;
constexpr uint16_t openReadDenyWrite = 0x20;       // read access, others may not write
constexpr uint16_t openWriteDenyAll = 0x11;        // write access, no sharing
constexpr uint16_t openReadWriteExclusive = 0x12;  // read and write, no sharing
FileHandle fileOpen(const char* path, uint16_t mode);
FileHandle fileCreate(const char* path, uint16_t attributes);
// On a ZEB file being written, -5 when the disk had no room left for the file's last block
// (or a write had already found the disk, the directory or the file full): the file then ends
// where the last full directory entry ends, and the handle is free again.
ErrorCode fileClose(FileHandle handle);
// fileClose, then fileAttributes (set) on the file the handle led to, which on a DOS drive takes
// them through the handle (no name looked up again); a ZEB medium keeps no attributes. The
// close's result: the attributes' is not looked at.
ErrorCode fileCloseWithAttributes(FileHandle handle, uint16_t attributes);
int32_t fileRead(FileHandle handle, void* buffer, uint16_t count);
int32_t fileWrite(FileHandle handle, const void* buffer, uint16_t count);
int32_t fileSeek(FileHandle handle, int32_t offset, uint8_t origin);
ErrorCode fileDateTime(bool set, FileHandle handle, uint16_t& time, uint16_t& date);

// Directory and name operations.
ErrorCode findFirst(const char* path, uint16_t attributes, SearchRecord& record);
ErrorCode findNext(SearchRecord& record);
ErrorCode fileDelete(const char* path);
// On a ZEB drive, -5 when a file of the new name exists for the current user.
ErrorCode fileRename(const char* oldPath, const char* newPath);
int16_t fileAttributes(const char* path, uint16_t attributes, bool set);
// drive 1-based, 0 = current; returns sectors per cluster or -1 for an invalid drive.
int16_t diskFreeSpace(uint16_t drive, uint16_t& availableClusters, uint16_t& bytesPerSector,
                      uint16_t& totalClusters);
// buffer of 64 bytes: the directory without drive and leading backslash.
ErrorCode currentDirectory(uint16_t drive, char* buffer);
ErrorCode makeDirectory(const char* path);
ErrorCode removeDirectory(const char* path);

// Forgets any ZEB file a command left open (after Abort or Ctrl-Break). A new file whose writing
// was cut short is deleted, as a DOS destination is: its entries would otherwise show it as a
// finished file of the bytes recorded so far. A file that was being added to is cut back to
// where it ended before the additions. Nothing else is written, and nothing on a medium that
// changed meanwhile. The head of the turn calls it after undoing the previous command's
// redirections; a device error on the way is settled there like any other.
void abandonZebFiles();

// Back to the start state: no ZEB file open, empty block buffers and cache.
void resetFileAccess();

}  // namespace zebsh
