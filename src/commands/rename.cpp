// REN and RENAME give every file that matches a source name a new name built from the target,
// whose wildcards take their characters from the old name.
#include <cstring>

#include "commands/commands.h"
#include "commands/dir_file_matches.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t confirmEachSwitch = 1u << 0;
constexpr uint16_t nameSearchAttributes = attrSystem | attrDirectory;
// The target's name part as typed is kept here and put back before each file.
constexpr uint16_t patternCapacity = 23;

// With a directory in the source and none in the target, the new names go beside the old ones.
void placeTargetBesideSource(const char* source, char* target) {
  if (fileNamePart(source) == source || fileNamePart(target) != target) return;
  StackBuffer directory(searchPathSize);
  directoryPart(source, directory.data());
  StackBuffer name(searchPathSize);
  joinName(name.data(), name.size(), target, "");
  joinName(target, searchPathSize, directory.data(), name.data());
}

}  // namespace

void renameCommand(char* argument, char*) {
  uint16_t mask = 0;
  if (parseSwitches(argument, "c", mask, false) < 0) return;
  StackBuffer source(searchPathSize);
  StackBuffer target(searchPathSize);
  char* const rest = scanPathToken(source.data(), skipBlanks(argument), true);
  scanPathToken(target.data(), skipBlanks(rest), true);
  if (prepareSearchSpec(source.data(), nameSearchAttributes, true) < 0) return;
  if (prepareSearchSpec(target.data(), nameSearchAttributes, false) < 0) return;
  placeTargetBesideSource(source.data(), target.data());

  char* const targetName = fileNamePart(target.data());
  // A name part this long is no file name; refusing it keeps the pattern copy in bounds.
  if (std::strlen(targetName) > patternCapacity) raiseRecovery(NameTooLong);
  char pattern[patternCapacity + 1] = {};
  std::strcpy(pattern, targetName);

  FileMatches matches(source.data());
  // The source search also admits directories; a source that names only directories has no
  // file to rename.
  if (const ErrorCode found = matches.first(); found < 0) {
    reportError(found);
    return;
  }
  do {
    if ((mask & confirmEachSwitch) != 0 && !askAboutFile(matches.shownName())) continue;
    std::strcpy(targetName, pattern);
    applyWildcardName(matches.shownName(), target.data(), searchPathSize);
    if (const ErrorCode result = fileRename(matches.fileName(), target.data()); result < 0) {
      shell.newlineOwed = true;
      if (result == accessDenied) {
        printString("Filen findes\r\n");
      } else {
        reportError(result);
      }
      return;
    }
  } while (matches.next());
}

}  // namespace zebsh
