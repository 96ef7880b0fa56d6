// What the shell tells its host about the run beyond the DOS services: whether any command
// reported a failure (the host may make it the exit status), and notes for the user that are no
// part of the session's output (the host shows them on its own channel, standard error on Linux).
#pragma once

namespace zebsh::host {

void noteFailure();
bool failureNoted();
// A new run in the same process (a test's shell) starts with no failure noted.
void clearFailures();

// Where notes go; none bound: they are dropped.
using NoteSink = void (*)(const char* line);
void bindNoteSink(NoteSink sink);
// One line, without its line end.
void noteToUser(const char* line);

}  // namespace zebsh::host
