// The 32-byte ZEB directory entry and its block map.
#pragma once

#include <cstdint>

#include "fs/zeb/drive.h"

namespace zebsh {

constexpr uint16_t entrySize = 32;
constexpr uint16_t entryUser = 0;
constexpr uint16_t entryName = 1;
constexpr uint16_t entryExtent = 12;
constexpr uint16_t entryByteCount = 13;
constexpr uint16_t entryExtentHigh = 14;
constexpr uint16_t entryRecordCount = 15;
constexpr uint16_t entryMap = 16;

constexpr uint8_t userFree = 0xE5;
constexpr uint8_t userLabel = 0x20;
constexpr uint8_t firstNonFileUser = 0x10;

// Entry bytes 12 and 14 number the logical extent: 32 to a step of byte 14. Entries written by
// earlier versions of the layer hold the whole number in byte 12 and 0 in byte 14; such an
// entry with a number of 32 or more (byte 12 too large for the standard layout) reads as before.
inline int32_t entryExtentNumber(const uint8_t* entry) {
  const uint8_t low = entry[entryExtent];
  if (low >= 32) return low;
  return entry[entryExtentHigh] * 32 + low;
}

inline void setEntryExtentNumber(uint8_t* entry, int32_t extent) {
  entry[entryExtent] = static_cast<uint8_t>(extent & 31);
  entry[entryExtentHigh] = static_cast<uint8_t>(extent >> 5);
}

// Block number in slot of the entry's map: bytes on media below 256 blocks, else words.
inline uint16_t mapBlock(const uint8_t* entry, const ZebDrive& d, uint8_t slot) {
  const uint8_t* map = entry + entryMap;
  if (!d.wideBlockMap()) return map[slot];
  return static_cast<uint16_t>(map[2 * slot] | (map[2 * slot + 1] << 8));
}

inline void setMapBlock(uint8_t* entry, const ZebDrive& d, uint8_t slot, uint16_t block) {
  uint8_t* map = entry + entryMap;
  if (!d.wideBlockMap()) {
    map[slot] = static_cast<uint8_t>(block);
    return;
  }
  map[2 * slot] = static_cast<uint8_t>(block & 0xFF);
  map[2 * slot + 1] = static_cast<uint8_t>(block >> 8);
}

}  // namespace zebsh
