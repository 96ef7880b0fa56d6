// BATCH and CALL, and the chain of batch levels they push: each level is a record in the Arena
// with its full file name and parameters, and ends by releasing the Arena back to it.
#include "batch/batch_levels.h"

#include <cstring>

#include "batch/arena_records.h"
#include "batch/batch_reader.h"
#include "batch/batch_records.h"
#include "batch/program_search.h"
#include "commands/commands.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/file_access.h"
#include "fs/zeb/reader_place.h"
#include "host/run_report.h"
#include "shell/output.h"
#include "shell/shell_state.h"
#include "shell/user_number.h"

namespace zebsh {
namespace {

// drive, colon and an absolute path, so the file is found again after a change of drive or
// directory.
char* allocateFullName(const char* name) {
  char* rest = splitDrive(const_cast<char*>(name));
  const char drive = static_cast<char>('A' + shell.parsedDrive);
  char full[2 * programNameSize];
  if (*rest == shell.pathSeparator) {
    formatToBuffer(full, sizeof full, "%c:%s", drive, rest);
  } else {
    char directory[64];
    if (currentDirectory(static_cast<uint16_t>(shell.parsedDrive + 1), directory) < 0) directory[0] = '\0';
    formatToBuffer(full, sizeof full, "%c:%s%s%s%s", drive, shell.pathSeparatorText, directory,
                   directory[0] != '\0' ? shell.pathSeparatorText : "", rest);
  }
  return allocateString(full, std::strlen(full));
}

// %0 is the name as found; then each run of non-separators. Quotes mean nothing, and trailing
// separators give one more empty parameter, which reads like the end of the list.
char* allocateParameters(const char* name, const char* text) {
  char* list = allocateString(name, std::strlen(name));
  while (*text != '\0') {
    while (isListSeparator(*text)) ++text;
    const char* start = text;
    while (*text != '\0' && !isListSeparator(*text)) ++text;
    allocateString(start, static_cast<std::size_t>(text - start));
  }
  allocateString("", 0);
  return list;
}

// A ZEB batch file is reopened for the user it was found for, so a USER command in it does not
// lose the file (a DOS file is open whatever the user number).
FileHandle openLevelFile(const BatchContext& level) {
  const UserNumber user(level.user);
  return fileOpen(level.fileName, openReadDenyWrite);
}

}  // namespace

void batchCommand(char* argument, char*) {
  char name[programNameSize];
  const char* parameterText = scanPathToken(name, argument, false);
  int kind = 0;
  if (findProgram(name, kind) != 0 || kind != batchProgram) {
    reportCommandNotFound();
    shell.newlineOwed = true;
    return;
  }
  startBatchLevel(name, parameterText);
}

void startBatchLevel(const char* name, const char* parameterText) {
  // The first level starts with an empty buffer, whatever an earlier shell in this process left.
  if (shell.batchDepth == 0) {
    emptyBatchReadBuffer();
  } else {
    closeBatchFile();
  }
  ArenaMark mark = 0;
  auto* level = allocateRecord<BatchContext>(mark);
  // Should the Arena run out below, nothing of the half-built level stays allocated.
  ArenaRollback rollback(mark);
  level->mark = mark;
  level->previous = shell.currentBatch;
  level->user = shell.currentUser;
  level->fileName = allocateFullName(name);
  level->parameters = allocateParameters(name, parameterText);
  rollback.keep();
  // The running FOR command waits in this level until it ends.
  level->savedFor = shell.activeFor;
  shell.activeFor = nullptr;
  level->heldRedirections = holdRedirections(redirectionHeldByBatch);
  shell.currentBatch = level;
  ++shell.batchDepth;
  shell.newlineOwed = false;
}

bool endBatchLevel() {
  if (shell.batchDepth == 0) return false;
  BatchContext* level = shell.currentBatch;
  closeBatchFile();
  const bool forHeld = shell.activeFor != nullptr && shell.activeFor->heldRedirections != 0;
  endFor();
  const bool held = dropHeldRedirections(redirectionHeldByBatch, level->heldRedirections) || forHeld;
  arenaRelease(level->mark);
  shell.activeFor = level->savedFor;
  shell.currentBatch = level->previous;
  if (--shell.batchDepth == 0) {
    shell.newlineOwed = true;
    shell.echoOn = true;
  }
  return held;
}

void endAllBatchLevels() {
  if (shell.batchDepth == 0) return;
  while (shell.batchDepth != 0) endBatchLevel();
  // A FOR command typed at the console that started the job would otherwise go on with its
  // next item: the job is stopped as a whole.
  endFor();
}

void closeBatchFile() {
  if (shell.batchDepth == 0) return;
  BatchContext& level = *shell.currentBatch;
  emptyBatchReadBuffer();
  dropZebReaderPlace(&level);
  if (level.handle == -1) return;
  fileClose(level.handle);
  level.handle = -1;
}

void releaseZebBatchFile() {
  if (shell.batchDepth == 0 || !isZebHandle(shell.currentBatch->handle)) return;
  // The file's place, and the bytes read ahead, serve the next line unless the disk is touched
  // meanwhile.
  BatchContext& level = *shell.currentBatch;
  putZebReaderAside(&level);
  level.handle = -1;
}

bool ensureBatchFileOpen() {
  BatchContext& level = *shell.currentBatch;
  if (level.atEnd != 0) {
    endBatchLevel();
    return false;
  }
  if (level.handle != -1) return true;
  level.handle = takeUpZebReader(&level, [](uint16_t drive) { return classifyDrive(drive) == zebMedium; });
  if (level.handle != -1) return true;
  emptyBatchReadBuffer();  // read from a place that is gone
  for (;;) {
    const FileHandle handle = openLevelFile(level);
    if (handle >= 0) {
      level.handle = handle;
      return true;
    }
    // Asked on the console even while output is redirected: the user must see it.
    shell.consoleOverride = true;
    printFormatted("Batch-fil %s mangler. Gentag (j/n) ? ", level.fileName);
    const bool retry = askYesNo(false, 0) == 1;
    shell.consoleOverride = false;
    if (!retry) {
      host::noteFailure();
      endBatchLevel();
      return false;
    }
  }
}

}  // namespace zebsh
