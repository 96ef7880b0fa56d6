// How COPY takes its argument apart into names, and what a name stands for: one file, or a
// directory, drive or pattern that stands for a set of files.
#pragma once

#include <cstdint>

#include "commands/copy_state.h"

namespace zebsh {

// One name of the argument. A name runs to the first "+", "=", "," or character of 20h or
// below; blanks and switches written after blanks follow it and belong to it. The text is not
// changed.
struct CopyName {
  const char* start = nullptr;
  uint16_t length = 0;   // the name with its blanks and switches
  char delimiter = 0;    // '+', '=' or ',' (stepped over), ' ' when another name follows, 0 at the end
  char* next = nullptr;  // where the following name starts
};

CopyName splitCopyName(char* text);

// The number of names in text and where the last one starts (nullptr when there is none).
struct CopyNameCount {
  uint16_t count = 0;
  char* last = nullptr;
};
CopyNameCount countCopyNames(char* text);

// Copies text into a path buffer of copyPathSize bytes; a text longer than pathTokenMax
// characters abandons the command with NameTooLong.
void storeCopyPath(char* path, const char* text);

// Stores one name into path without its blanks, and returns the bits of its own "a" and "b"
// switches (switchText, switchBinary), which are taken out. The same path length rule applies.
uint16_t takeCopyName(const CopyName& name, char* path);

// A source name's own switches: a sets text mode, b binary mode and binaryRequested.
void applyModeSwitches(uint16_t mask, CopyState& state);

// 1 when path stands for one file (an existing file, a device, or a name that does not exist
// yet), 0 for a directory, a drive, a pattern or a name that cannot be looked up.
int namesSingleFile(const char* path);

// A path that stands for a directory or drive gets "\*.*" (or "*.*") added.
void expandDirectory(char* path);

// The password suffix of path's name (";" and what follows), copied into suffix
// (passwordSuffixSize bytes); empty when the name has none. A longer suffix abandons the
// command with NameTooLong.
void notePasswordSuffix(const char* path, char* suffix);

// Puts a found name with the password suffix over the name part of path, in lower case.
void putFoundName(char* path, const char* foundName, const char* suffix);

// Prints the name as it is copied, in upper case, without its password.
void printCopiedName(const char* path);
// Asks "%s (j/n) ? " for the name, in upper case, without its password; true for yes.
bool confirmFile(const char* path);

}  // namespace zebsh
