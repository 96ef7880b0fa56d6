// The console on a terminal: a line editor with the DOS editing keys on the template, history of
// command lines kept in a file, Tab completion of file names when the shell lends it, and raw
// single-key reads.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/console.h"

namespace zebsh::platform {

std::unique_ptr<Console> makeTtyConsole(const std::string& historyFile);

}  // namespace zebsh::platform
