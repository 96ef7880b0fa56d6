// Error messages, the syntax message, yes/no questions and the console test.
#pragma once

#include <cstdint>

namespace zebsh {

int16_t reportError(int16_t code);
void reportSyntaxError();
int askYesNo(bool allowBreak, int defaultAnswer);
int isConsole(uint16_t handle);

}  // namespace zebsh
