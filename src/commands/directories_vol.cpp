// VOL: the volume line of a drive, which DIR also prints before every listing.
#include <cstring>

#include "commands/commands.h"
#include "commands/directories.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/file_access.h"
#include "host/host.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t labelNameSize = 13;

}  // namespace

void volCommand(char* argument, char*) {
  splitDrive(argument);
  const int16_t drive = shell.parsedDrive;
  // A prefix that is not a drive letter would put a control character in the line.
  if (drive < 0 || drive >= driveCount) {
    reportError(invalidDrive);
    return;
  }
  const char letter = static_cast<char>('A' + drive);
  const char searchPath[] = {letter, ':', shell.pathSeparator, '*', '.', '*', '\0'};
  // A drive the host lets another drive serve shows under the serving drive's letter.
  const uint8_t shownDrive = host::native().servingDrive(static_cast<uint8_t>(drive));
  printFormatted("\r\nDisk %c: ", static_cast<char>('A' + shownDrive));

  SearchRecord record;
  if (findFirst(searchPath, attrVolume, record) == 0) {
    // A label of more than eight characters comes as NAME.EXT; it reads as one word.
    char label[labelNameSize] = {};
    std::memcpy(label, record.name(), labelNameSize - 1);
    if (std::strlen(label) > 8 && label[8] == '.') std::memmove(label + 8, label + 9, labelNameSize - 9);
    printFormatted("%s", label);
  } else {
    printString(" ");
  }
  printNewline();
}

}  // namespace zebsh
