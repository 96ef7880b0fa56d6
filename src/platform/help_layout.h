// The layout of zebsh --help: one usage line, the options in groups, two examples and the exit
// codes. The options themselves are defined with the command line; this only arranges them.
#pragma once

#include <CLI/CLI.hpp>

namespace zebsh::platform {

// Sorts the app's options into their groups and gives it the help layout. An option missing
// from the group table lands in "Other", at the end.
void arrangeHelp(CLI::App& app);

}  // namespace zebsh::platform
