// The directory and name operations on a ZEB drive: searches, delete, rename, attributes and
// free space. name is the text after the drive prefix.
#pragma once

#include <cstdint>

#include "fs/file_types.h"
#include "fs/zeb/drive.h"

namespace zebsh {

ErrorCode zebFindFirst(const ZebDrive& drive, const char* name, uint16_t attributes, SearchRecord& record);
ErrorCode zebFindNext(const ZebDrive& drive, SearchRecord& record);
ErrorCode zebFileDelete(const ZebDrive& drive, const char* name);
ErrorCode zebFileRename(const ZebDrive& drive, const char* oldName, const char* newName);
int16_t zebFileAttributes(const ZebDrive& drive, const char* name, uint16_t attributes, bool set);
int16_t zebDiskFreeSpace(const ZebDrive& drive, uint16_t& availableClusters, uint16_t& bytesPerSector,
                         uint16_t& totalClusters);

// Record byte 2: a ZEB search in progress, and the mark findFirst sets before routing.
constexpr uint8_t zebSearchActive = 1;
constexpr uint8_t searchStarted = 2;

}  // namespace zebsh
