// DEL, ERASE and ERA delete the files that match one name; DELQ, ERAQ and DEL /C ask first
// for each file. Deleted files are not listed.
#include <cstring>

#include "commands/commands.h"
#include "commands/dir_file_matches.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "host/host.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t confirmEachSwitch = 1u << 0;

// "Er du sikker": a whole line, of which the first character counts; only J and Y (either
// case) are yes, an empty line is no.
bool confirmAllFiles() {
  printString("Er du sikker (j/n) ? ");
  uint8_t line[4] = {2};  // room for one character and Enter
  host::dos().bufferedInput(line);
  printNewline();
  const char answer = line[1] > 0 ? toUpperAscii(static_cast<char>(line[2])) : 0;
  return answer == 'J' || answer == 'Y';
}

void deleteFiles(char* argument, bool ask) {
  uint16_t mask = 0;
  if (parseSwitches(argument, "c", mask, false) < 0) return;
  StackBuffer searchPath(searchPathSize);
  scanPathToken(searchPath.data(), skipBlanks(argument), true);
  if (prepareSearchSpec(searchPath.data(), fileSearchAttributes, true) < 0) return;

  FileMatches matches(searchPath.data());
  if (mask & confirmEachSwitch) ask = true;
  if (!ask && std::strncmp(matches.namePart(), "*.*", 3) == 0 && !confirmAllFiles()) {
    shell.newlineOwed = true;
    return;
  }
  // One name without wildcards is deleted as typed; only a failure goes the long way, which
  // finds the file again and reports why it stays.
  if (!ask && !hasWildcard(searchPath.data()) && fileDelete(searchPath.data()) == 0) return;

  if (const ErrorCode found = matches.first(); found < 0) {
    reportError(found);
    return;
  }
  do {
    if (ask && !askAboutFile(matches.shownName())) continue;
    if (const ErrorCode result = fileDelete(matches.fileName()); result < 0) {
      printFormatted("Fil ikke slettet: %s - ", matches.shownName());
      reportError(result);
      printNewline();
    }
  } while (matches.next());
}

}  // namespace

void deleteCommand(char* argument, char*) { deleteFiles(argument, false); }
void deleteQueryCommand(char* argument, char*) { deleteFiles(argument, true); }

}  // namespace zebsh
