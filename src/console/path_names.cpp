// Path tokens, drive prefixes, the directory and name parts of a path, and
// search patterns.
#include <cstring>

#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "fs/file_access.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t directoriesAndSystemFiles = attrDirectory | attrSystem;

bool endsDirectory(char c) { return c == ':' || c == shell.pathSeparator; }

// Token characters are counted past the limit but stored only up to it, so an overlong token
// is measured in full without running past dest.
class TokenWriter {
 public:
  explicit TokenWriter(char* dest) : dest_(dest) {}
  void take(char c) {
    ++count_;
    if (count_ <= pathTokenMax) dest_[stored_++] = c;
  }
  int count() const { return count_; }
  // A colon ending a longer token is a device name's (PRN:), not a drive's (A:).
  void dropDeviceColon() {
    if (count_ > 2 && stored_ > 0 && dest_[stored_ - 1] == ':') --stored_;
  }
  void terminate() { dest_[stored_] = 0; }

 private:
  char* dest_;
  int count_ = 0;
  int stored_ = 0;
};

void appendAllFiles(char* spec) { std::strcat(spec, "*.*"); }

}  // namespace

char* fileNamePart(char* path) {
  char* name = path;
  for (char* p = path; *p != 0; ++p) {
    if (endsDirectory(*p)) name = p + 1;
  }
  return name;
}

const char* fileNamePart(const char* path) { return fileNamePart(const_cast<char*>(path)); }

void directoryPart(const char* path, char* dest) {
  const std::size_t length = static_cast<std::size_t>(fileNamePart(path) - path);
  std::memcpy(dest, path, length);
  dest[length] = 0;
}

char* splitDrive(char* p) {
  shell.parsedDrive = static_cast<int16_t>(shell.currentDrive);
  if (p[0] == 0 || p[1] != ':') return p;
  // No range test: a prefix that is not a letter gives a number outside 0..25.
  shell.parsedDrive = static_cast<int16_t>(static_cast<uint8_t>(toLowerAscii(p[0])) - 'a');
  return p + 2;
}

char* scanPathToken(char* dest, char* src, bool allowWildcards) {
  TokenWriter token(dest);
  while (isPathChar(*src) || (allowWildcards && (*src == '*' || *src == '?'))) token.take(*src++);
  token.dropDeviceColon();
  if (*src == passwordSeparator) {
    token.take(*src++);
    while (isNameChar(*src)) token.take(*src++);
  }
  token.terminate();
  if (token.count() > pathTokenMax) raiseRecovery(NameTooLong);
  return src;
}

int prepareSearchSpec(char* spec, uint16_t attributes, bool mustMatch) {
  const std::size_t length = std::strlen(spec);
  // Completing a spec longer than a path token would run past the room its buffer is promised.
  if (length > static_cast<std::size_t>(pathTokenMax)) raiseRecovery(NameTooLong);
  const char* rest = splitDrive(spec);
  if (*rest == 0 || (length > 0 && spec[length - 1] == shell.pathSeparator)) {
    appendAllFiles(spec);
  } else if (!hasWildcard(rest)) {
    const int16_t found = fileAttributes(spec, directoriesAndSystemFiles, false);
    if (found < 0) {
      if (!mustMatch && found == fileNotFound) return 0;
      reportError(found);
      return -1;
    }
    if ((found & attrDirectory) != 0) {
      std::strcat(spec, shell.pathSeparatorText);
      appendAllFiles(spec);
    }
    if (!mustMatch) return 0;
  }
  SearchRecord record;
  const ErrorCode result = findFirst(spec, attributes, record);
  if (result >= 0) return 0;
  if (!mustMatch && (result == fileNotFound || result == noMoreFiles)) return 0;
  reportError(result);
  return -1;
}

}  // namespace zebsh
