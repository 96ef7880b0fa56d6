// COPY: copies files between DOS drives, ZEB drives and devices, joins files with "+", copies
// many files under names derived from a pattern, and gives a file a new date and time
// (name+,,). This file takes the argument apart and chooses the destination and the mode; the
// source loop and the moving of the bytes live beside it.
#include <cstring>
#include <exception>
#include <new>

#include "commands/commands.h"
#include "commands/copy_buffer.h"
#include "commands/copy_devices.h"
#include "commands/copy_names.h"
#include "commands/copy_sources.h"
#include "commands/copy_state.h"
#include "commands/copy_transfer.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "host/host.h"
#include "shell/arena.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// What a COPY borrows for its run: the transfer buffer, the host's verify setting and the open
// files. The command gives them back when it ends; when it is abandoned on the way (Ctrl-Break,
// Abort, an overlong name) the destructor does. The destructor acts only while unwinding: on the
// normal path a host call that raises must leave through the command, not out of a destructor.
class CopyRun {
 public:
  explicit CopyRun(CopyState& state) : state_(state), exceptionsAtStart_(std::uncaught_exceptions()) {}
  ~CopyRun() {
    if (std::uncaught_exceptions() > exceptionsAtStart_) giveBack();
  }
  CopyRun(const CopyRun&) = delete;
  CopyRun& operator=(const CopyRun&) = delete;

  void verifyWrites() {
    savedVerify_ = host::dos().getVerify();
    verifySaved_ = true;
    host::dos().setVerify(1);
  }

  void giveBack() {
    closeAbandonedFiles(state_);
    releaseTransferBuffer(state_);
    if (verifySaved_) host::dos().setVerify(savedVerify_);
    verifySaved_ = false;
  }

 private:
  CopyState& state_;
  int exceptionsAtStart_;
  uint8_t savedVerify_ = 0;
  bool verifySaved_ = false;
};

// Every switch letter must be one of COPY's; checked on a scratch copy, so nothing is erased.
bool switchesKnown(const char* text) {
  const std::size_t length = std::strlen(text);
  if (length >= arenaScratchAvailable()) raiseRecovery(MemoryExhausted);
  char* scratch = arenaScratch();
  std::memcpy(scratch, text, length + 1);
  uint16_t mask = 0;
  return parseSwitches(scratch, "vszcab", mask, false) == 0;
}

// Switches before the first name set the starting mode.
char* takeLeadingModeSwitches(char* text, CopyState& state) {
  char* p = skipBlanks(text);
  while (*p == shell.switchChar) {
    const char letter = p[1];
    if (letter == 'a') applyModeSwitches(switchText, state);
    if (letter == 'b') applyModeSwitches(switchBinary, state);
    p = skipBlanks(p + (letter == 0 ? 1 : 2));
  }
  return p;
}

// Every name must fit its working buffer, found names and password included, and a drive
// prefix must be a letter. An overlong name abandons the whole command (NameTooLong) and a bad
// drive is refused (false, after the message), both before anything is opened.
bool namesAcceptable(char* text, uint16_t count) {
  char path[copyPathSize];
  char suffix[passwordSuffixSize];
  char* position = skipBlanks(text);
  for (uint16_t i = 0; i < count; ++i) {
    const CopyName name = splitCopyName(position);
    takeCopyName(name, path);
    notePasswordSuffix(path, suffix);
    const char drive = toLowerAscii(path[0]);
    if (path[0] != 0 && path[1] == ':' && (drive < 'a' || drive > 'z')) {
      reportError(invalidDrive);
      return false;
    }
    position = name.next;
  }
  return true;
}

void dropTrailingComma(char* path) {
  const std::size_t length = std::strlen(path);
  if (length > 0 && path[length - 1] == ',') path[length - 1] = 0;
}

void setTextModeForDevice(char* path, CopyState& state) {
  if (isDeviceName(splitDrive(path), state) && !state.binaryRequested) state.asciiMode = true;
}

// Chooses the destination and whether the sources are joined, from the number of names and
// the delimiter after the first one.
void chooseDestination(uint16_t count, char delimiter, CopyNames& names, SourceNames& sources,
                       CopyState& state) {
  char* source = names.sourcePath;
  char* destination = names.destinationPath;
  if (count == 1) {
    // "x+" copies x onto itself; otherwise the file goes to the current directory.
    if (delimiter == '+') {
      std::strcpy(destination, source);
    } else {
      std::strcpy(destination, namesSingleFile(source) == 1 ? fileNamePart(source) : "");
    }
  } else if (count == 2 && delimiter == '+') {
    // Both names are sources, joined into the first one's name in the current directory.
    std::strcpy(destination, fileNamePart(source));
    sources.end = sources.next + std::strlen(sources.next);
    state.concatenating = true;
  } else if (count == 2) {
    state.concatenating =
        hasWildcard(source) && !hasWildcard(destination) && namesSingleFile(destination) == 1;
  } else {
    state.concatenating = true;
  }
}

}  // namespace

void copyCommand(char* argument, char*) {
  CopyState state;
  char* text = skipBlanks(argument);
  toLowerText(text);
  if (!switchesKnown(text)) return;
  parseSwitches(text, "vszc", state.copySwitches, true);
  if ((state.copySwitches & copyHiddenAndSystem) != 0) state.searchAttributes = attrHidden | attrSystem;
  text = takeLeadingModeSwitches(text, state);

  const CopyNameCount count = countCopyNames(text);
  if (count.count == 0) {
    // Nothing but switches: no name to copy.
    printString(fileNamesMissing);
    shell.newlineOwed = true;
    return;
  }
  if (count.count > 1) parseSwitches(count.last, "ab", state.destinationSwitches, true);
  removeBlanks(count.last);

  const CopyName first = splitCopyName(skipBlanks(text));
  if (first.delimiter == '=') {
    reportSyntaxError();
    return;
  }
  if (count.count > 2 && first.delimiter != '+') {
    printString("Fejl i parameter-antal\r\n");
    return;
  }

  if (!namesAcceptable(text, count.count)) return;

  StackBuffer frame(sizeof(CopyNames));
  CopyNames& names = *new (frame.data()) CopyNames();
  applyModeSwitches(takeCopyName(first, names.sourcePath), state);
  setTextModeForDevice(names.sourcePath, state);
  if (count.count > 1) {
    storeCopyPath(names.destinationPath, count.last);
    dropTrailingComma(names.destinationPath);
  }

  SourceNames sources;
  sources.next = first.next;
  sources.end = count.last;
  chooseDestination(count.count, first.delimiter, names, sources, state);
  state.touchOnly = count.count >= 3 && first.delimiter == '+' && *first.next == ',';
  if (state.concatenating && !state.binaryRequested) state.asciiMode = true;
  setTextModeForDevice(names.destinationPath, state);

  CopyRun run(state);
  if (setUpTransferBuffer(state) != 0) return;
  if ((state.copySwitches & copyVerify) != 0) run.verifyWrites();
  expandDirectory(names.sourcePath);
  state.keepStamp = !state.concatenating;
  state.listNames = state.concatenating || hasWildcard(names.sourcePath);

  copyAllSources(state, names, sources);

  if (state.destinationOpen) {
    finishDestination(names.destinationPath, state.copyFailed != 0, state);
    if (state.copyFailed == 0) ++state.copiedCount;
  }
  printFormatted("%8d", state.copiedCount);
  printString(" Fil(er) kopieret\r\n");
  // The count line ends every message before it.
  shell.newlineOwed = false;
  run.giveBack();
}

}  // namespace zebsh
