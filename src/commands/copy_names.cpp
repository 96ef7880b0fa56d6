#include "commands/copy_names.h"

#include <cstring>

#include "commands/copy_devices.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t directoriesAndSystemFiles = attrDirectory | attrSystem;
// Room for one name of the argument with its blanks and switches; the argument is one command
// line, so a name never comes near it.
constexpr uint16_t nameScratchSize = 132;

bool isCopyDelimiter(char c) { return c == '+' || c == '=' || c == ','; }
bool isControlOrBlank(char c) { return c != 0 && static_cast<uint8_t>(c) <= 0x20; }
bool isNameText(char c) { return static_cast<uint8_t>(c) > 0x20 && !isCopyDelimiter(c); }

const char* passwordStart(const char* path) { return std::strchr(fileNamePart(path), passwordSeparator); }

// path in upper case without its password suffix, for showing it.
void shownName(const char* path, char* shown) {
  const char* end = passwordStart(path);
  std::size_t length = (end != nullptr) ? static_cast<std::size_t>(end - path) : std::strlen(path);
  if (length >= copyPathSize) length = copyPathSize - 1;
  for (std::size_t i = 0; i < length; ++i) shown[i] = toUpperAscii(path[i]);
  shown[length] = 0;
}

}  // namespace

// With "/" as switch character, "a.txt /b + c" gives length 9 (trailing blanks and switch
// included), delimiter '+' and next at "c". In "a b" the blank itself separates, so the delimiter
// is ' ' and next is at "b".
CopyName splitCopyName(char* text) {
  CopyName name;
  name.start = text;
  char* p = text;
  while (isNameText(*p)) ++p;
  // Blanks, and switch groups after them, still belong to this name.
  for (;;) {
    if (isControlOrBlank(*p)) {
      ++p;
    } else if (p != text && *p == shell.switchChar) {
      ++p;
      while (isNameText(*p) && *p != shell.switchChar) ++p;
    } else {
      break;
    }
  }
  name.length = static_cast<uint16_t>(p - text);
  if (isCopyDelimiter(*p)) {
    name.delimiter = *p;
    name.next = skipBlanks(p + 1);
  } else {
    name.delimiter = (*p == 0) ? 0 : ' ';
    name.next = p;
  }
  return name;
}

// Empty names between delimiters count too: "a+,," yields three. With no names, last is not set
// here.
CopyNameCount countCopyNames(char* text) {
  CopyNameCount names;
  for (char* p = skipBlanks(text); *p != 0; p = splitCopyName(p).next) {
    ++names.count;
    names.last = p;
  }
  return names;
}

void storeCopyPath(char* path, const char* text) {
  const std::size_t length = std::strlen(text);
  if (length > static_cast<std::size_t>(pathTokenMax)) raiseRecovery(NameTooLong);
  std::memcpy(path, text, length + 1);
}

uint16_t takeCopyName(const CopyName& name, char* path) {
  char scratch[nameScratchSize];
  if (name.length >= nameScratchSize) raiseRecovery(NameTooLong);
  std::memcpy(scratch, name.start, name.length);
  scratch[name.length] = 0;
  uint16_t mask = 0;
  // Erases the switches from the scratch copy only, so the argument can be split again later, and
  // they do not count towards the path limit.
  parseSwitches(scratch, "ab", mask, true);
  removeBlanks(scratch);
  storeCopyPath(path, scratch);
  return mask;
}

void applyModeSwitches(uint16_t mask, CopyState& state) {
  if ((mask & switchText) != 0) state.asciiMode = true;
  // Tested second, so binary wins when both switches are given. A later text switch does not clear
  // binaryRequested.
  if ((mask & switchBinary) != 0) {
    state.asciiMode = false;
    state.binaryRequested = true;
  }
}

int namesSingleFile(const char* path) {
  const char separator = shell.pathSeparator;
  const std::size_t length = std::strlen(path);
  // Handles the empty path first, as the tests below index path[length - 1].
  if (length == 0 || (length == 1 && path[0] == separator)) return 0;
  if (path[1] == ':' && (length == 2 || (length == 3 && path[2] == separator))) return 0;
  if (hasWildcard(path) || path[length - 1] == separator) return 0;
  // A device is one file whatever the host says of its attributes.
  if (pathNamesDevice(path)) return 1;
  const int16_t attributes = fileAttributes(path, directoriesAndSystemFiles, false);
  if (attributes >= 0) return (attributes & attrDirectory) != 0 ? 0 : 1;
  // A name that does not exist yet can still become a file; other errors count as not a single
  // file.
  return attributes == fileNotFound ? 1 : 0;
}

void expandDirectory(char* path) {
  if (hasWildcard(path) || namesSingleFile(path) == 1) return;
  const std::size_t length = std::strlen(path);
  // Five bytes cover a separator, "*.*" and the NUL. "c:" becomes "c:*.*" without a separator,
  // which would turn it into the root.
  if (length + 5 > copyPathSize) raiseRecovery(NameTooLong);
  if (length > 0 && path[length - 1] != shell.pathSeparator && path[length - 1] != ':') {
    std::strcat(path, shell.pathSeparatorText);
  }
  std::strcat(path, "*.*");
}

void notePasswordSuffix(const char* path, char* suffix) {
  const char* start = passwordStart(path);
  if (start == nullptr) {
    suffix[0] = 0;
    return;
  }
  const std::size_t length = std::strlen(start);
  if (length >= passwordSuffixSize) raiseRecovery(NameTooLong);
  std::memcpy(suffix, start, length + 1);
}

// Keeps the directory part and overwrites the rest, old password included, so suffix must be a
// separate copy taken beforehand.
void putFoundName(char* path, const char* foundName, const char* suffix) {
  char* name = fileNamePart(path);
  const std::size_t nameLength = std::strlen(foundName);
  const std::size_t suffixLength = std::strlen(suffix);
  if (static_cast<std::size_t>(name - path) + nameLength + suffixLength >= copyPathSize) {
    raiseRecovery(NameTooLong);
  }
  std::memcpy(name, foundName, nameLength);
  std::memcpy(name + nameLength, suffix, suffixLength + 1);
  toLowerText(name);
}

void printCopiedName(const char* path) {
  // The drive, when the name starts at the root, the name and the line end: one piece of output.
  // The line ends as the formatted print of "%s\r\n" always ended it, its line feed given its own
  // carriage return: CR CR LF.
  char line[2 + copyPathSize + 3];
  char* shown = line + 2;
  shownName(path, shown);
  char* start = shown;
  if (shown[0] == shell.pathSeparator) {
    start = line;
    line[0] = static_cast<char>('A' + shell.currentDrive);
    line[1] = ':';
  }
  const std::size_t length = std::strlen(shown);
  std::memcpy(shown + length, "\r\r\n", 3);
  writeConsole(static_cast<uint16_t>(shown + length + 3 - start), start);
}

bool confirmFile(const char* path) {
  char shown[copyPathSize];
  shownName(path, shown);
  return askAboutFile(shown);
}

}  // namespace zebsh
