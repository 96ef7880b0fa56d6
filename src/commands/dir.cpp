// DIR lists the entries that match a search path, long or five to a line, with the
// volume line, the directory shown, the count and the free space.
#include <cstring>

#include "commands/commands.h"
#include "commands/dir_file_matches.h"
#include "commands/dir_options.h"
#include "commands/dir_paging.h"
#include "commands/dir_stamps.h"
#include "commands/directories.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "fs/file_access.h"
#include "host/host.h"
#include "shell/arena.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// Directories and system entries besides ordinary files: hidden entries and labels never show.
constexpr uint16_t listAttributes = attrSystem | attrDirectory;
constexpr uint8_t attrDevice = 0x40;
constexpr uint16_t entriesPerWideLine = 5;

// The directory the listing is of, without drive and leading separator. A directory named in
// the search path is entered for a moment to learn its full path from the root; one that
// cannot be entered shows as the current directory.
void directoryToShow(const char* searchPath, uint16_t drive, char* shown) {
  const DrivePath current = currentPathOf(drive);
  std::strcpy(shown, current.text + 3);

  StackBuffer directory(searchPathSize);
  directoryPart(searchPath, directory.data());
  const std::size_t minimal = directory.data()[1] == ':' ? 3 : 1;
  const std::size_t length = std::strlen(directory.data());
  if (length > minimal) directory.data()[length - 1] = '\0';  // the trailing separator
  if (directory.data()[0] == '\0' || std::strcmp(directory.data() + 1, ":") == 0) return;

  host::dos().changeDirectory(directory.data());
  currentDirectory(static_cast<uint16_t>(drive + 1), shown);
  host::dos().changeDirectory(current.text);
}

// NAME and EXT of an entry; "." and ".." keep their whole name.
struct ShownName {
  char name[13] = {};
  const char* extension = "";
};

ShownName splitEntryName(const SearchRecord& record) {
  ShownName shown;
  std::memcpy(shown.name, record.name(), sizeof shown.name - 1);
  char* point = std::strchr(shown.name, '.');
  if (point != nullptr && point != shown.name) {
    *point = '\0';
    shown.extension = point + 1;
  }
  return shown;
}

void printWideEntry(const SearchRecord& record, uint16_t shownCount, char driveLetter, bool pause) {
  const bool lineStart = shownCount % entriesPerWideLine == 0;
  if (lineStart) pagedNewline(pause);
  const ShownName shown = splitEntryName(record);
  const char directoryMark = (record.attribute() & attrDirectory) ? shell.pathSeparator : ' ';
  printFormatted("%c:%c%-9s%-3s", lineStart ? driveLetter : ' ', directoryMark, shown.name, shown.extension);
}

void printLongEntry(const SearchRecord& record, bool pause) {
  pagedNewline(pause);
  const ShownName shown = splitEntryName(record);
  printFormatted("%-9s%-3s", shown.name, shown.extension);
  if (record.attribute() & attrDirectory) {
    printString(" <DIR>   ");
  } else {
    printFormatted("%9ld", record.size());
  }
  if (record.date() != 0) {
    printString("  ");
    printFileDate(record.date());
    printString("  ");
    printFileTime(record.time());
  }
}

struct ListingCounts {
  uint16_t shown = 0;
  uint16_t skipped = 0;
};

ListingCounts listEntries(const char* searchPath, uint16_t mask, char driveLetter) {
  ListingCounts counts;
  const bool pause = (mask & dirPause) != 0;
  const uint8_t systemWanted = (mask & dirSystemOnly) ? attrSystem : 0;
  SearchRecord record;
  // A device answers a search like a file; it is not an entry of the directory.
  if (findFirst(searchPath, listAttributes, record) != 0 || (record.attribute() & attrDevice)) return counts;
  do {
    if (!(mask & dirAllEntries) && (record.attribute() & attrSystem) != systemWanted) {
      ++counts.skipped;
      continue;
    }
    if (mask & dirWide) {
      printWideEntry(record, counts.shown, driveLetter, pause);
    } else {
      printLongEntry(record, pause);
    }
    ++counts.shown;
  } while (findNext(record) == 0);
  return counts;
}

}  // namespace

void dirCommand(char* argument, char*) {
  uint16_t mask = 0;
  if (parseSwitches(argument, dirSwitchLetters, mask, false) < 0) return;
  mask = adjustDirOptions(mask);
  if (mask & dirStoreOnly) return;

  StackBuffer searchPath(searchPathSize);
  scanPathToken(searchPath.data(), skipBlanks(argument), true);
  if (prepareSearchSpec(searchPath.data(), listAttributes, false) < 0) return;
  const uint16_t drive = static_cast<uint16_t>(shell.parsedDrive);
  char driveText[3] = {static_cast<char>('A' + drive), ':', '\0'};

  volCommand(driveText, driveText);
  char shownDirectory[directoryTextSize] = {};
  directoryToShow(searchPath.data(), drive, shownDirectory);
  printFormatted("Katalog for %s\\%s\r\n", driveText, shownDirectory);

  shell.linesLeft = screenLines - 4;
  const bool pause = (mask & dirPause) != 0;
  const ListingCounts counts = listEntries(searchPath.data(), mask, driveText[0]);
  if (counts.shown + counts.skipped == 0) reportError(fileNotFound);

  uint16_t freeClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
  const int16_t sectorsPerCluster =
      diskFreeSpace(static_cast<uint16_t>(drive + 1), freeClusters, bytesPerSector, totalClusters);
  if (sectorsPerCluster < 0) {
    reportError(pathNotFound);
    return;
  }
  const uint32_t freeBytes = static_cast<uint32_t>(sectorsPerCluster) * bytesPerSector * freeClusters;
  pagedNewline(pause);
  printFormatted("%9d %s%10ld %s", counts.shown, "Fil(er)", freeBytes, "bytes fri");
  pagedNewline(pause);
  if (counts.skipped != 0) printFormatted("%s filer findes\r\n", (mask & dirSystemOnly) ? "Dir" : "System");
}

}  // namespace zebsh
