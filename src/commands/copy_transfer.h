// Moving the bytes of COPY: opening and reading a source up to its end (in text mode up to its
// first Ctrl-Z), creating or appending to the destination, writing, and finishing or deleting
// the destination. Those that return int give 0 on success and -1 on failure, with the
// failure's message (where it has one) already shown.
#pragma once

#include "commands/copy_state.h"

namespace zebsh {

// foundAttributes: the attributes the search that found the source gave it, or -1 when it was
// not found by a search (they are then asked for).
int openSource(char* path, CopyState& state, int16_t foundAttributes = -1);
// Opens an existing destination (the first source of a join) so that the other sources are
// added after its data; it gets the current date and time.
int openForAppend(const char* path, CopyState& state);
// Copies one source into the destination, creating it first when it is not open. Outside a
// join the destination is finished and counted.
int copyOneSource(char* sourcePath, char* destinationPath, CopyState& state);
// Closes an open destination: with abandon clear it gets its end mark, date, time and
// attributes; with abandon set a new destination is deleted, an appended one keeps its data.
void finishDestination(const char* path, bool abandon, CopyState& state);
// Gives the file the current date and time.
int stampNow(const char* path, CopyState& state);

// Closes the source if it is open.
void closeSource(CopyState& state);

// Closes the DOS files a command left open when it was abandoned: the source, and the
// destination as after a failure (a new one is deleted). ZEB files are left to the layer.
void closeAbandonedFiles(CopyState& state);

}  // namespace zebsh
