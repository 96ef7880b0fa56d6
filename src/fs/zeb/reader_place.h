// A ZEB file being read, put aside between two reads and taken up again where it stood: its
// entry, its block and its position, without a search of the directory. A batch file is read
// so, a line at a time, while the commands of its lines have the layer to themselves.
#pragma once

#include "fs/file_types.h"

namespace zebsh {

// Closes the ZEB file being read and keeps its place for owner (one place is kept: the last).
void putZebReaderAside(const void* owner);
// The file put aside for owner, open again as it stood (the reader's handle): while no block
// was written to a ZEB disk and no medium changed since, and stillZebMedium(drive) answers
// that its drive still holds the medium (which also notices a change made by another process).
// Otherwise -1, and the place is gone.
FileHandle takeUpZebReader(const void* owner, bool (*stillZebMedium)(uint16_t drive));
// The place kept for owner, if any, is gone.
void dropZebReaderPlace(const void* owner);

}  // namespace zebsh
