// Redirection and pipes: "<", ">", ">>" in a command and the "|" between two commands.
#pragma once

namespace zebsh {

// Takes the redirections out of the command (changed in place) and points standard input and
// output at their files: 0 when the command may run, -1 after a message when it must not (and,
// without a message, for the command behind a broken pipe).
int applyRedirection(char* command);
// Puts the shell's own standard input and output back at the start of a turn, unless a running
// batch file or FOR command holds the redirection; hands a pipe file over to the command behind
// "|", or abandons a broken pipe.
void restoreRedirection();
// The command just run was left through the recovery point: a pipe it was writing is broken.
void noteCommandAbandoned();
// The process is about to end (EXIT): every redirection is put back, held or not, output for a
// ZEB file is written, and no pipe file is left behind.
void endRedirections();

}  // namespace zebsh
