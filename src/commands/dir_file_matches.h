// The files that match a completed search path, one at a time, for DEL, REN and TYPE.
#pragma once

#include <cstdint>

#include "console/parsing.h"
#include "fs/file_access.h"
#include "shell/arena.h"

namespace zebsh {

// Room for a completed search path: a path token, what prepareSearchSpec appends, and a found
// name in place of a shorter name part.
constexpr uint16_t searchPathSize = 128;

// Search attributes of the commands that work file by file: ordinary, read-only and system
// files; directories and hidden files never match.
constexpr uint16_t fileSearchAttributes = attrReadOnly | attrSystem;

// Joins first and second into dest (capacity bytes, NUL included). A name that does not fit
// abandons the command with "Filnavn for langt" rather than being cut.
void joinName(char* dest, uint16_t capacity, const char* first, const char* second);

// Walks the matches of a search path: each found name replaces the path's name part, so the
// path always shows the file at hand the way the user typed its directory. A password typed
// after the name is kept aside: it travels with every name handed to the file layer and is
// never shown.
class FileMatches {
 public:
  // searchPath: completed by prepareSearchSpec, in a buffer of searchPathSize bytes.
  explicit FileMatches(char* searchPath);
  FileMatches(const FileMatches&) = delete;
  FileMatches& operator=(const FileMatches&) = delete;

  // The name part as typed (password included), before the first search.
  const char* namePart() const { return namePart_; }
  // Searches from the start; 0 with the first match in place, or the search's error.
  ErrorCode first();
  // The next match in place; false when there is none.
  bool next();
  // The file at hand without its password, for questions, headers and messages.
  char* shownName() const { return path_; }
  // The file at hand with its password, for the file layer.
  const char* fileName();

 private:
  void takeFoundName();

  char* path_;
  char* namePart_;
  StackBuffer password_;
  StackBuffer fileName_;
  SearchRecord record_;
};

}  // namespace zebsh
