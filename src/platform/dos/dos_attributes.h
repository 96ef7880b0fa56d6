// DOS attribute bits, and host time as the DOS time and date words of a file.
#pragma once

#include <time.h>

#include <cstdint>

#include "host/dos_services.h"

namespace zebsh::platform {

// DOS attribute bits.
constexpr uint8_t attrReadOnly = 0x01;
constexpr uint8_t attrHidden = 0x02;
constexpr uint8_t attrSystem = 0x04;
constexpr uint8_t attrLabel = 0x08;
constexpr uint8_t attrDirectory = 0x10;
constexpr uint8_t attrArchive = 0x20;
constexpr uint8_t attrDevice = 0x40;
// What 43h can give a file (a directory may keep its own bit as well).
constexpr uint8_t settableFileAttributes = attrReadOnly | attrHidden | attrSystem | attrArchive;

// Host time <-> DOS time and date words, in the host's local time.
host::FileStamp stampOfHostTime(int64_t seconds);
int64_t hostTimeOfStamp(const host::FileStamp& stamp);
// The local time's fields of a stamp, for mktime and its kind (the daylight-saving flag unknown).
tm localFieldsOfStamp(const host::FileStamp& stamp);

}  // namespace zebsh::platform
