// The environment block the host gave the shell, edited in place: entries NAME=value, each
// ending in NUL, the list ended by an empty entry. Names are compared exactly, "=" included.
#pragma once

#include <cstdint>

#include "shell/arena.h"

namespace zebsh {

// name includes the "=" (as "PATH="); the value is copied to dest (capacity bytes, NUL
// included, cut to fit). Returns the value's length, or -1 when the variable is not set.
int getEnvVar(const char* name, char* dest, uint16_t capacity);
// Entry number index (from 0), cut to fit as above: 0, or 1 when the list is shorter.
int getEnvEntry(uint16_t index, char* dest, uint16_t capacity);
// 0 removed, 1 no such entry, -1 block not usable.
int removeEnvVar(const char* name);
// 0 appended, 1 does not fit (block unchanged), -1 block not usable.
int appendEnvVar(const char* entry);

// NAME=value built on the modelled stack, for the lifetime of the object.
class EnvironmentEntry {
 public:
  EnvironmentEntry(const char* nameWithEquals, const char* value);
  char* text() const { return buffer_.data(); }

 private:
  StackBuffer buffer_;
};

}  // namespace zebsh
