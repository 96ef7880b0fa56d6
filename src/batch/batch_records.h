// The records of batch processing. Both live in the Arena: a batch level with its full file
// name and parameters, a FOR command with its items and command text, each allocated one after
// another at the top and freed by releasing the Arena back to the record's mark, so levels and
// FOR commands nest strictly.
#pragma once

#include <cstdint>

#include "fs/file_access.h"
#include "shell/arena.h"

namespace zebsh {

struct ForState;

// What separates batch parameters and FOR items: blank, tab, ";", "," and "=".
inline bool isListSeparator(char c) { return c == ' ' || c == '\t' || c == ';' || c == ',' || c == '='; }

struct BatchContext {
  BatchContext* previous = nullptr;  // the enclosing level
  uint16_t atEnd = 0;                // the end of the file (or a Ctrl-Z) has been read
  uint32_t position = 0;             // offset of the next byte to read: the only record of progress
  char* parameters = nullptr;        // %0, %1, ... as NUL-terminated strings, ended by an empty one
  char* fileName = nullptr;          // drive, colon and absolute path
  uint16_t shiftCount = 0;
  FileHandle handle = -1;        // -1 while the file is closed
  ForState* savedFor = nullptr;  // the FOR command this level suspended
  uint8_t user = 0;              // the ZEB user number the file was found for
  ArenaMark mark = 0;            // the Arena top before the level was allocated
  uint8_t heldRedirections = 0;  // the directions its CALL line redirected (holdsInput, holdsOutput)
};

struct ForState {
  uint16_t searching = 0;  // a wildcard item is being expanded
  SearchRecord findRecord;
  char* currentItem = nullptr;
  char* commandText = nullptr;
  char variable = 0;
  ArenaMark mark = 0;
  uint8_t heldRedirections = 0;  // the directions its FOR line redirected
};

}  // namespace zebsh
