// What the command cycle asks of batch processing: the next command of a running batch file
// or FOR command, and ending or pausing them. Only BATCH/CALL and FOR create the levels and
// the FOR state these operate on.
#pragma once

#include <cstdint>

namespace zebsh {

// The next command of the innermost batch level into buffer (128 bytes); 1 when the command
// cycle is to echo it. Only called while shell.batchDepth is above 0.
int nextBatchCommand(char* buffer);
// The next command of the running FOR command (empty when it has just ended). Only called
// while shell.activeFor is set.
void nextForCommand(char* buffer);

void endAllBatchLevels();
void closeBatchFile();
void endFor();

}  // namespace zebsh
