#include "batch/program_search.h"

#include <cstring>

#include "console/parsing.h"
#include "fs/error_codes.h"
#include "host/host.h"
#include "shell/arena.h"
#include "shell/environment.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// Lower case and compared exactly: "JOB.BAT" is not a batch file name.
constexpr const char* extensionTable[] = {"cmd", "com", "exe", "bat"};
constexpr int extensionCount = 4;
constexpr int extensionLength = 3;
// The base, ".", an extension, ";" and the password, with their NUL.
constexpr std::size_t namePartsSize = 22;
constexpr int32_t isDevice = 0x80;

struct NameParts {
  char base[namePartsSize] = {};
  const char* password = nullptr;  // after the ";", or null
  int givenKind = -1;              // the extension's kind, or -1 when the name has none
};

// One directory: every kind from the given one (or from "cmd"), stopping at the first file.
ErrorCode tryDirectory(char* result, int& kind, const char* directory, const NameParts& parts) {
  std::size_t length = std::strlen(directory);
  const char* afterDrive = directory[0] != '\0' && directory[1] == ':' ? directory + 2 : directory;
  const bool addSeparator = *afterDrive != '\0' && directory[length - 1] != shell.pathSeparator;
  const std::size_t passwordLength = parts.password != nullptr ? 1 + std::strlen(parts.password) : 0;
  const std::size_t needed =
      length + (addSeparator ? 1 : 0) + std::strlen(parts.base) + 1 + extensionLength + passwordLength + 1;
  if (needed > static_cast<std::size_t>(programNameSize)) return fileNotFound;
  char candidate[programNameSize];
  std::memcpy(candidate, directory, length);
  if (addSeparator) candidate[length++] = shell.pathSeparator;
  const std::size_t baseLength = std::strlen(parts.base);
  std::memcpy(candidate + length, parts.base, baseLength);
  length += baseLength;
  candidate[length++] = '.';
  for (int k = parts.givenKind < 0 ? 0 : parts.givenKind; k < extensionCount; ++k) {
    char* end = candidate + length;
    std::memcpy(end, extensionTable[k], extensionLength);
    end += extensionLength;
    if (parts.password != nullptr) {
      *end++ = passwordSeparator;
      std::strcpy(end, parts.password);
    } else {
      *end = '\0';
    }
    const FileHandle handle = fileOpen(candidate, openReadDenyWrite);
    if (handle >= 0) {
      // A ZEB file's handle is the layer's own, not the host's: it is a file, never a device.
      const int32_t info = isZebHandle(handle) ? 0 : host::dos().deviceInfo(static_cast<uint16_t>(handle));
      fileClose(handle);
      if ((info & isDevice) != 0) return fileNotFound;
      std::strcpy(result, candidate);
      kind = k;
      return 0;
    }
    if (handle == pathNotFound) return fileNotFound;
    if (handle != fileNotFound && handle != noMoreFiles) return handle;
    if (parts.givenKind >= 0) return fileNotFound;
  }
  return fileNotFound;
}

// false when the name parts do not fit their buffer, or the extension is not one of the table.
bool splitName(const char* rest, NameParts& parts) {
  if (std::strlen(rest) + extensionLength + 2 > namePartsSize) return false;
  std::strcpy(parts.base, rest);
  char* extension = std::strchr(parts.base, '.');
  if (extension != nullptr) *extension++ = '\0';
  char* password = std::strchr(extension != nullptr ? extension : parts.base, passwordSeparator);
  if (password != nullptr) {
    *password++ = '\0';
    parts.password = password;
  }
  if (extension == nullptr) return true;
  for (int k = 0; k < extensionCount; ++k) {
    if (std::strcmp(extension, extensionTable[k]) == 0) {
      parts.givenKind = k;
      return true;
    }
  }
  return false;
}

}  // namespace

ErrorCode findProgram(char* name, int& kind) {
  char directory[programNameSize];
  directoryPart(name, directory);
  NameParts parts;
  if (!splitName(fileNamePart(name), parts)) return fileNotFound;
  // The password lives in parts.base's buffer, so the name's buffer is free for the result.
  const int pathLength = getEnvVar("PATH=", nullptr, 0);
  StackBuffer path(static_cast<uint16_t>(pathLength > 0 ? pathLength + 1 : 1));
  path.data()[0] = '\0';
  if (pathLength > 0) getEnvVar("PATH=", path.data(), path.size());
  ErrorCode result = tryDirectory(name, kind, directory, parts);
  // A name with a directory part is looked for there alone; PATH ends at its first empty element.
  char* element = directory[0] == '\0' ? path.data() : nullptr;
  while (result == fileNotFound && element != nullptr && *element != '\0' && *element != ';') {
    char* end = std::strchr(element, ';');
    char* next = nullptr;
    if (end != nullptr) {
      *end = '\0';
      next = end + 1;
    }
    result = tryDirectory(name, kind, element, parts);
    element = next;
  }
  if (result == 0) toUpperText(name);
  return result;
}

}  // namespace zebsh
