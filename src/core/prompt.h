// The prompt shown before each console command while echo is on.
#pragma once

namespace zebsh {

// Writes the prompt (no line end of its own). After a display that did not finish, the next
// one uses the fallback template, which needs no disk access.
void showPrompt();
// Prints a template: "$" and a letter stand for a piece of the shell's state (drive, directory,
// user number, date, time, version, ...); every other character is printed as it is.
void printPromptTemplate(const char* templateText);

}  // namespace zebsh
