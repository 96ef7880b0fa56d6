// ZEB time stamps: day numbers counted from 1 January 1978 (day 1) with BCD hours and minutes,
// kept in a stamp entry after every three directory entries, shown and set as DOS words.
#pragma once

#include <cstdint>
#include <optional>

namespace zebsh {

struct DosStamp {
  uint16_t time = 0;
  uint16_t date = 0;
};

constexpr uint16_t firstDosDay = 731;              // 1 January 1980
constexpr DosStamp unstampedTime{0x6000, 0x0021};  // 12:00:00 on 1 January 1980

// Day numbers before 1980 give 1 January 1980; days after 31 December 2107, the last date a
// DOS word can hold, give that date.
uint16_t dosDateOfZebDay(uint16_t day);
// Nothing for a date word that names no real day within 1980 to 2099.
std::optional<uint16_t> zebDayOfDosDate(uint16_t date);

// The update stamp of the entry at offset of a directory block; unstampedTime when the block's
// directory carries no stamps.
DosStamp readStamp(const uint8_t* block, uint16_t offset);
// Changes the block only (the caller writes it), and only when the directory carries stamps
// and the date converts; otherwise the old stamp stays.
void writeStamp(uint8_t* block, uint16_t offset, DosStamp stamp);
// For an entry the layer has just made: its whole slot, creation and update stamp both the
// given moment, the two bytes after them zero. Changes the block only, and only when the
// directory carries stamps.
void writeNewEntryStamps(uint8_t* block, uint16_t offset, DosStamp stamp);

// The DOS clock's time and date as words.
DosStamp clockStamp();

}  // namespace zebsh
