/*
 * Builds each found name in the caller's own path buffer, behind a directory part that stays
 * fixed. The constructor saves the password first, because the first match overwrites it;
 * fileName() joins it to the path again.
 */
#include "commands/dir_file_matches.h"

#include <cstring>

#include "shell/recovery.h"

namespace zebsh {
namespace {

constexpr uint16_t recordNameSize = 13;  // NAME.EXT and its NUL

}  // namespace

void joinName(char* dest, uint16_t capacity, const char* first, const char* second) {
  const std::size_t firstLength = std::strlen(first);
  const std::size_t secondLength = std::strlen(second);
  // Equality is refused too: 127 characters and the NUL just fill 128 bytes.
  if (firstLength + secondLength >= capacity) raiseRecovery(NameTooLong);
  // dest may be first itself, as in takeFoundName; second must not lie in the bytes written here.
  std::memmove(dest, first, firstLength);
  std::memmove(dest + firstLength, second, secondLength + 1);
}

FileMatches::FileMatches(char* searchPath)
    : path_(searchPath),
      namePart_(fileNamePart(searchPath)),
      password_(pathTokenMax + 1),
      fileName_(searchPathSize + pathTokenMax) {
  const char* password = std::strchr(namePart_, passwordSeparator);
  joinName(password_.data(), password_.size(), password != nullptr ? password : "", "");
}

ErrorCode FileMatches::first() {
  const ErrorCode result = findFirst(path_, fileSearchAttributes, record_);
  if (result == 0) takeFoundName();
  return result;
}

bool FileMatches::next() {
  if (findNext(record_) != 0) return false;
  takeFoundName();
  return true;
}

const char* FileMatches::fileName() {
  joinName(fileName_.data(), fileName_.size(), path_, password_.data());
  return fileName_.data();
}

void FileMatches::takeFoundName() {
  char found[recordNameSize] = {};
  // Copying 12 of 13 bytes leaves a closing NUL even after a full-length name.
  std::memcpy(found, record_.name(), recordNameSize - 1);
  *namePart_ = '\0';
  joinName(path_, searchPathSize, path_, found);
}

}  // namespace zebsh
