#include "commands/copy_same_file.h"

#include <cstring>

#include "commands/copy_devices.h"
#include "commands/copy_transfer.h"
#include "console/parsing.h"
#include "fs/zeb/names.h"
#include "host/host.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t trueNameSize = 128;

// A name as written: its drive letter (the current drive's when it has none) and the rest, with
// a trailing full stop dropped ("x." and "x" are one name).
struct WrittenName {
  char drive;
  char rest[copyPathSize];
};

WrittenName writtenName(const char* path) {
  WrittenName name{};
  name.drive = static_cast<char>('a' + shell.currentDrive);
  if (std::strlen(path) > 2 && path[1] == ':') {
    name.drive = toLowerAscii(path[0]);
    path += 2;
  }
  std::strncpy(name.rest, path, copyPathSize - 1);
  const std::size_t length = std::strlen(name.rest);
  if (length > 0 && name.rest[length - 1] == '.') name.rest[length - 1] = 0;
  return name;
}

bool sameAsWritten(const char* a, const char* b) {
  const WrittenName first = writtenName(a);
  const WrittenName second = writtenName(b);
  return first.drive == second.drive && std::strcmp(first.rest, second.rest) == 0;
}

// path without its password suffix, which names no other file.
void withoutPassword(const char* path, char* out) {
  std::strncpy(out, path, copyPathSize - 1);
  out[copyPathSize - 1] = 0;
  char* suffix = std::strchr(fileNamePart(out), passwordSeparator);
  if (suffix != nullptr) *suffix = 0;
}

// On a ZEB drive a name is the 11 bytes its directory entry holds, so names that differ only
// past eight characters, or in case, are one file.
bool sameZebFile(uint16_t driveA, const char* restA, uint16_t driveB, const char* restB) {
  if (driveA != driveB) return false;
  uint8_t entryA[zebNameLength];
  uint8_t entryB[zebNameLength];
  makeSearchName(zebNameInRoot(restA), entryA);
  makeSearchName(zebNameInRoot(restB), entryB);
  return sameName(entryA, entryB);
}

// The host's canonical names of both: equal names are one file. A name the host cannot
// resolve is taken to be no file the other one could be.
bool sameDosFile(const char* a, const char* b) {
  char canonicalA[trueNameSize];
  char canonicalB[trueNameSize];
  if (host::dos().trueName(a, canonicalA) < 0 || host::dos().trueName(b, canonicalB) < 0) return false;
  return std::strcmp(canonicalA, canonicalB) == 0;
}

bool sameResolvedFile(const char* a, const char* b) {
  char plainA[copyPathSize];
  char plainB[copyPathSize];
  withoutPassword(a, plainA);
  withoutPassword(b, plainB);
  const char* restA = nullptr;
  const char* restB = nullptr;
  const uint16_t driveA = takeDrivePrefix(plainA, restA);
  const uint16_t driveB = takeDrivePrefix(plainB, restB);
  const MediaKind kindA = classifyDrive(driveA);
  if (kindA != classifyDrive(driveB)) return false;
  if (kindA == zebMedium) return sameZebFile(driveA, restA, driveB, restB);
  return sameDosFile(plainA, plainB);
}

}  // namespace

bool isSameFile(const char* a, const char* b, bool report, CopyState& state) {
  // Devices are no files: only the same name written twice is the same device.
  const bool same =
      sameAsWritten(a, b) || (!pathNamesDevice(a) && !pathNamesDevice(b) && sameResolvedFile(a, b));
  if (!same) return false;
  if (report) {
    printString(state.concatenating ? "Content of destination lost before copy\r\n"
                                    : "Fil kan ikke kopieres til sig selv\r\n");
  }
  closeSource(state);
  return true;
}

}  // namespace zebsh
