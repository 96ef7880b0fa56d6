// What the command cycle asks of batch processing: the next command of a running batch file
// or FOR command, and ending or pausing them. Only BATCH/CALL and FOR create the levels and
// the FOR state these operate on.
#pragma once

#include <cstdint>

namespace zebsh {

struct BatchLine {
  bool showPrompt;  // the prompt goes before the line (shown only while echo is on)
  bool echo;        // the command cycle prints the line
};

// The next command of the innermost batch level into buffer (128 bytes). Only called while
// shell.batchDepth is above 0. Once the last level has ended, or a missing file ended one, the
// command is empty and echoed, so the cycle shows just a line end. When an inner level has
// ended that held a redirection or had suspended a FOR command, the command is empty and not
// echoed: the next turn puts the redirection back, or goes on with the FOR command, first.
BatchLine nextBatchCommand(char* buffer);
// The next command of the running FOR command (empty when it has just ended). Only called
// while shell.activeFor is set.
void nextForCommand(char* buffer);

// A level for the batch file name (as the program search found it) with these parameters.
void startBatchLevel(const char* name, const char* parameterText);
// Ends the innermost level (nothing when none runs); the enclosing level goes on. Answers
// whether the level (or a FOR command started in it) held a redirection, which the next turn
// puts back.
bool endBatchLevel();
// Ends every level, and the FOR command the outermost level had suspended: the whole job.
void endAllBatchLevels();
// Closes the current level's file; its position is kept and the file reopened by name.
void closeBatchFile();
// Closes the current level's file if it lies on a ZEB drive. The file layer has one ZEB file
// open for reading and forgets it at the head of every turn, so a ZEB batch file is open only
// while a line is being read, and the commands it runs have the layer to themselves. Its place
// in the file is put aside, and taken up by the next line while no ZEB disk was written and no
// medium changed meanwhile.
void releaseZebBatchFile();
// Discards the running FOR command, if any.
void endFor();

}  // namespace zebsh
