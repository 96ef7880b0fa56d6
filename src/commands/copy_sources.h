// COPY's loop over its sources: every file each source name matches, copied to one destination
// file, or to a destination name derived from each file's name.
#pragma once

#include "commands/copy_state.h"

namespace zebsh {

// Where the source names lie in the argument text.
struct SourceNames {
  char* next = nullptr;       // the text after the first source
  const char* end = nullptr;  // no source name starts at or after this position
};

// Copies from the first source (in names.sourcePath, expanded) and the further source names
// of the text; the destination is in names.destinationPath. Returns when the command ends;
// the destination may still be open (a join).
void copyAllSources(CopyState& state, CopyNames& names, SourceNames& sources);

}  // namespace zebsh
