// Error messages, the syntax message, yes/no questions and the console test.
#pragma once

#include <cstdint>

namespace zebsh {

// Messages more than one command prints as they stand.
constexpr char fileNamesMissing[] = "Filnavn(e) mangler";
constexpr char directoryMissing[] = "Katalogsti mangler";
constexpr char commandNotFound[] = "Kommando findes ikke";
constexpr char syntaxError[] = "Syntaks fejl";

// A negative ErrorCode prints its Danish message (no line end) and sets newlineOwed; a code
// of 0 or above prints nothing. Returns the code unchanged.
int16_t reportError(int16_t code);
// "Syntaks fejl", no line end, newlineOwed set.
void reportSyntaxError();
// "Kommando findes ikke", no line end.
void reportCommandNotFound();
// Each of the reports above tells the host that the run met a failure (host/run_report.h).
// One key, shown when printable, then a line end: 1 for J/Y, 0 for N, else defaultAnswer.
// With allowBreak the key is read so that Ctrl-C and Ctrl-Break interrupt.
int askYesNo(bool allowBreak, int defaultAnswer);
// "name (j/n) ? " and askYesNo with breaks allowed: true for yes only.
bool askAboutFile(const char* shown);
// 1 when the handle is a console device (input for handle 0, input or output for handle 1).
int isConsole(uint16_t handle);

}  // namespace zebsh
