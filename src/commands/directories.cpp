// MD and RD: make and remove a directory. Success prints nothing.
#include "commands/directories.h"

#include "commands/commands.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/file_access.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// The messages have no line end of their own; the command cycle ends the line.
void reportDirectoryResult(ErrorCode result, const char* failureMessage) {
  if (result == 0) {
    shell.newlineOwed = false;
  } else if (result == invalidDrive) {
    reportError(result);
  } else {
    printString(failureMessage);
  }
}

}  // namespace

void makeDirectoryCommand(char* argument, char*) {
  shell.newlineOwed = true;
  splitDrive(argument);
  reportDirectoryResult(makeDirectory(argument), "Kan ikke oprette katalog");
}

void removeDirectoryCommand(char* argument, char*) {
  shell.newlineOwed = true;
  splitDrive(argument);
  reportDirectoryResult(removeDirectory(argument),
                        "Fejl i katalogsti, ikke et katalog\r\neller katalog i brug");
}

}  // namespace zebsh
