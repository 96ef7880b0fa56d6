// CD: show the current directory of one drive or of every drive in use, change it, or hand
// the host's drive-assignment form on to it.
#include <cstring>

#include "commands/commands.h"
#include "commands/directories.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/file_access.h"
#include "host/host.h"
#include "shell/arena.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t allDrivesSwitch = 1u << 0;
// A command line of at most 127 characters and the "." the assignment form may append.
constexpr uint16_t commandTextSize = 130;

// "C:\DOS" and a line end.
void showCurrentDirectory(uint16_t drive) { printFormatted("%s\r\n", currentPathOf(drive).text); }

// The drives in use: those the host has logged in (A to P) and those the process descriptor
// assigns.
uint32_t drivesInUse() {
  uint32_t drives = host::native().loggedInDrives();
  const uint8_t* descriptor = host::native().segment(shell.processDescriptor.segment);
  for (uint16_t drive = 0; drive < driveCount; ++drive) {
    // Offsets stay inside the 64 KiB segment, as the host's own addressing would.
    const uint16_t offset =
        static_cast<uint16_t>(shell.processDescriptor.offset + host::pdDriveTableOffset + 2 * drive);
    if ((descriptor[offset] | descriptor[static_cast<uint16_t>(offset + 1)]) != 0) drives |= 1u << drive;
  }
  return drives;
}

bool isDriveAlone(const char* text) {
  return text[0] >= 'a' && text[0] <= 'z' && text[1] == ':' && text[2] == '\0';
}

}  // namespace

DrivePath currentPathOf(uint16_t drive) {
  DrivePath path;
  path.text[0] = static_cast<char>('A' + drive);
  path.text[1] = ':';
  path.text[2] = shell.pathSeparator;
  currentDirectory(static_cast<uint16_t>(drive + 1), path.text + 3);
  return path;
}

void changeDirectoryCommand(char* argument, char*) {
  uint16_t mask = 0;
  if (parseSwitches(argument, "a", mask, false) < 0) return;
  if (mask & allDrivesSwitch) {
    const uint32_t drives = drivesInUse();
    for (uint16_t drive = 0; drive < driveCount; ++drive) {
      if (drives & (1u << drive)) showCurrentDirectory(drive);
    }
    return;
  }

  toLowerText(argument);
  // A copy with room for the "." of the assignment form, whatever the length of the line.
  StackBuffer text(commandTextSize);
  std::strncpy(text.data(), skipBlanks(argument), commandTextSize - 2);
  text.data()[commandTextSize - 2] = '\0';

  int16_t drive = static_cast<int16_t>(shell.currentDrive);
  char* rest = text.data();
  if (text.data()[0] != '\0' && text.data()[1] == ':') {
    drive = static_cast<int16_t>(text.data()[0] - 'a');
    if (drive < 0 || drive >= driveCount) {
      reportError(invalidDrive);
      return;
    }
    rest = skipBlanks(text.data() + 2);
  }
  shell.parsedDrive = drive;

  if (rest[0] == '=') {
    // X:=Y: names the current directory of Y, written X:=Y:. for the host.
    if (isDriveAlone(rest + 1)) std::strcat(text.data(), ".");
  } else if (rest[0] == '\0') {
    showCurrentDirectory(static_cast<uint16_t>(drive));
    return;
  }
  reportError(host::dos().changeDirectory(text.data()));
}

}  // namespace zebsh
