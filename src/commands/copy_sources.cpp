#include "commands/copy_sources.h"

#include <cstring>

#include "commands/copy_names.h"
#include "commands/copy_same_file.h"
#include "commands/copy_transfer.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "shell/output.h"
#include "shell/recovery.h"

namespace zebsh {
namespace {

enum class Next { goOn, endCommand };

bool reachedEnd(const char* position, const SourceNames& sources) {
  return position >= sources.end || *position == 0;
}

char* skipCommas(char* position) {
  while (*position == ',') ++position;
  return position;
}

// Takes the source name at position into path, with its own switches applied.
char* takeSourceName(char* position, char* path, CopyState& state) {
  const CopyName name = splitCopyName(skipBlanks(position));
  applyModeSwitches(takeCopyName(name, path), state);
  expandDirectory(path);
  return name.next;
}

// The destination names one file: every source goes into it (or, outside a join, over it).
Next copyToSingleDestination(CopyState& state, CopyNames& names) {
  if (!state.destinationOpen && state.concatenating &&
      isSameFile(names.sourcePath, names.destinationPath, false, state)) {
    // The first source is the destination itself: the others are added to it.
    return openForAppend(names.destinationPath, state) == 0 ? Next::goOn : Next::endCommand;
  }
  if (isSameFile(names.sourcePath, names.destinationPath, true, state)) return Next::goOn;
  if (copyOneSource(names.sourcePath, names.destinationPath, state) != 0 && state.copyFailed != 0) {
    return Next::endCommand;
  }
  return Next::goOn;
}

// The further sources joined to one file of the first source: their wildcards are filled from
// the destination's name, so a.txt+*.ref into *.all takes a.ref.
void joinFurtherSources(CopyState& state, CopyNames& names, const SourceNames& sources) {
  for (char* position = skipCommas(sources.next); !reachedEnd(position, sources);
       position = skipCommas(position)) {
    position = takeSourceName(position, names.secondSourcePath, state);
    applyWildcardName(names.destinationPath, names.secondSourcePath, sizeof names.secondSourcePath);
    if (state.listNames) printCopiedName(names.secondSourcePath);
    if (isSameFile(names.secondSourcePath, names.destinationPath, true, state)) continue;
    copyOneSource(names.secondSourcePath, names.destinationPath, state);
    if (state.copyFailed != 0) return;
  }
}

// The destination name is made for each file from the destination pattern.
Next copyToDerivedDestination(CopyState& state, CopyNames& names, const SourceNames& sources) {
  std::strcpy(fileNamePart(names.destinationPath), names.destinationPattern);
  applyWildcardName(names.sourcePath, names.destinationPath, sizeof names.destinationPath);
  if (state.touchOnly && isSameFile(names.sourcePath, names.destinationPath, false, state)) {
    if (stampNow(names.sourcePath, state) == 0) ++state.copiedCount;
    return Next::goOn;
  }
  if (isSameFile(names.sourcePath, names.destinationPath, true, state)) return Next::endCommand;
  copyOneSource(names.sourcePath, names.destinationPath, state);
  if (state.copyFailed != 0) {
    finishDestination(names.destinationPath, true, state);
    return Next::endCommand;
  }
  joinFurtherSources(state, names, sources);
  if (state.destinationOpen) {
    finishDestination(names.destinationPath, state.copyFailed != 0, state);
    if (state.copyFailed != 0) return Next::endCommand;
    ++state.copiedCount;
  }
  return Next::goOn;
}

void saveDestinationPattern(CopyNames& names) {
  const char* pattern = fileNamePart(names.destinationPath);
  if (std::strlen(pattern) >= copyPatternSize) raiseRecovery(NameTooLong);
  std::strcpy(names.destinationPattern, pattern);
}

}  // namespace

void copyAllSources(CopyState& state, CopyNames& names, SourceNames& sources) {
  bool firstFile = true;
  bool singleDestination = false;
  for (;;) {
    notePasswordSuffix(names.sourcePath, names.passwordSuffix);
    int16_t found = findFirst(names.sourcePath, state.searchAttributes, names.record);
    do {
      if (found == 0) putFoundName(names.sourcePath, names.record.name(), names.passwordSuffix);
      const bool confirming = (state.copySwitches & copyConfirm) != 0;
      // Listed before the result is looked at, so a pattern that matches nothing shows first.
      if (state.listNames && !confirming) printCopiedName(names.sourcePath);
      bool toCopy = !(confirming && found == 0) || confirmFile(names.sourcePath);
      if (found < 0) {
        reportError(found);
        printNewline();
        return;
      }
      // A declined source is opened all the same and closed again below. Its attributes are the
      // ones the search found, so that its name is not looked up once more.
      if (openSource(names.sourcePath, state, names.record.attribute()) != 0) toCopy = false;
      if (firstFile) {
        firstFile = false;
        expandDirectory(names.destinationPath);
        singleDestination = !hasWildcard(names.destinationPath);
        if (!singleDestination) saveDestinationPattern(names);
      }
      Next next = Next::goOn;
      if (toCopy) {
        next = singleDestination ? copyToSingleDestination(state, names)
                                 : copyToDerivedDestination(state, names, sources);
      }
      closeSource(state);
      if (next == Next::endCommand) return;
      found = findNext(names.record);
    } while (found == 0);
    if (!singleDestination) return;
    sources.next = skipCommas(sources.next);
    if (reachedEnd(sources.next, sources)) return;
    sources.next = takeSourceName(sources.next, names.sourcePath, state);
  }
}

}  // namespace zebsh
