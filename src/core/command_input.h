// The next single command for the cycle: from a running FOR command, a running batch file, or
// the console's pending text, which is split at "!", "//" and "|" outside double quotes.
#pragma once

namespace zebsh {

// Fills commandLine (commandLineSize bytes) with the next command; 1 when the cycle is to echo
// it. A typed line's first command is never echoed: the user sees it already.
int readCommand(char* commandLine);

// Copies the first command of text into commandLine (at most commandLineSize - 1 characters)
// and returns the text after its separator, blanks and tabs skipped. Sets pipePending when the
// command ended at "|".
char* splitCommand(char* text, char* commandLine);

}  // namespace zebsh
