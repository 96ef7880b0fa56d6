// GOTO and SHIFT: the two commands that act only inside a batch file.
#include "batch/batch_levels.h"
#include "batch/batch_reader.h"
#include "batch/batch_records.h"
#include "commands/commands.h"
#include "console/parsing.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr int labelLength = 8;  // only the first 8 characters of a label count

// A short label must stand alone on its line; of longer ones the first 8 characters decide.
bool labelMatches(const char* lineLabel, const char* label) {
  for (int i = 0; i < labelLength; ++i) {
    if (lineLabel[i] == '\0' || label[i] == '\0') return lineLabel[i] == '\0' && label[i] == '\0';
    if (toLowerAscii(lineLabel[i]) != toLowerAscii(label[i])) return false;
  }
  return true;
}

// Reads label lines from the start of the file; true once the label's line has been read.
bool findLabel(const char* label) {
  BatchContext& level = *shell.currentBatch;
  level.position = 0;
  level.atEnd = 0;
  if (!ensureBatchFileOpen()) return true;  // the level has ended instead: nothing to report
  char line[batchLineSize];
  while (level.atEnd == 0) {
    readBatchLine(line, true);
    if (line[0] == ':' && labelMatches(line + 1, label)) return true;
  }
  return false;
}

}  // namespace

void gotoCommand(char* argument, char*) {
  if (shell.batchDepth == 0) return;
  const char* p = *argument == ':' ? argument + 1 : argument;
  char label[labelLength + 1];
  int length = 0;
  while (length < labelLength && isNameChar(p[length])) {
    label[length] = p[length];
    ++length;
  }
  label[length] = '\0';
  if (findLabel(label)) {
    releaseZebBatchFile();
    return;
  }
  endBatchLevel();
  shell.newlineOwed = true;
  printFormatted("Label ikke fundet");
}

void shiftCommand(char*, char*) {
  // The window only moves on; past the last parameter every reference is empty.
  if (shell.batchDepth != 0 && shell.currentBatch->shiftCount != 0xFFFF) ++shell.currentBatch->shiftCount;
}

}  // namespace zebsh
