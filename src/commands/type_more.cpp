// TYPE shows text files, MORE shows standard input; both can stop after each screenful.
#include "commands/type_more.h"

#include <cstring>

#include "commands/commands.h"
#include "commands/dir_file_matches.h"
#include "commands/dir_paging.h"
#include "commands/text_files.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/owned_handle.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t typePauseSwitch = 1u << 0;
constexpr FileHandle standardInput = 0;

// The empty line and the highlighted name in front of each file of a wildcard series.
void printFileHeader(const char* name, bool pause) {
  pagedNewline(pause);
  emitControlSequence("$ON=", "\x1bp");
  printFormatted("%s:", name);
  emitControlSequence("$OFF=", "\x1bq");
  pagedNewline(pause);
}

}  // namespace

void typeCommand(char* argument, char*) {
  uint16_t mask = 0;
  if (parseSwitches(argument, "p", mask, false) < 0) return;
  const bool pause = (mask & typePauseSwitch) != 0;

  StackBuffer searchPath(searchPathSize);
  scanPathToken(searchPath.data(), skipBlanks(argument), true);
  const std::size_t typedLength = std::strlen(searchPath.data());
  if (prepareSearchSpec(searchPath.data(), fileSearchAttributes, true) < 0) return;
  // A drive or directory alone was completed to all its files: TYPE wants a file name.
  if (std::strlen(searchPath.data()) > typedLength) {
    printString(fileNamesMissing);
    shell.newlineOwed = true;
    return;
  }

  FileMatches matches(searchPath.data());
  const bool multiple = hasWildcard(matches.namePart());
  shell.linesLeft = screenLines - 1;
  if (const ErrorCode found = matches.first(); found < 0) {
    reportError(found);
    return;
  }
  do {
    const OwnedHandle file(fileOpen(matches.fileName(), openReadDenyWrite));
    if (file.get() < 0) {
      reportError(file.get());
      return;
    }
    if (multiple) {
      toUpperText(matches.shownName());
      printFileHeader(matches.shownName(), pause);
    }
    copyToConsole(file.get(), pause);
  } while (matches.next());
}

void moreCommand(char*, char*) {
  shell.linesLeft = screenLines - 1;
  copyToConsole(standardInput, true);
}

}  // namespace zebsh
