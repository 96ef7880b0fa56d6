// The layout of zebsh --help: one usage line, the options in their groups, two examples and the
// exit codes. The options themselves are defined with the command line; this only lays them out.
#pragma once

#include <string>
#include <vector>

namespace zebsh::platform {

struct HelpLine {
  const char* group;
  const char* names;  // "--drive", or "-h,--help"
  const char* value;  // the name of the value, or nullptr for a flag
  const char* text;
};

// The groups in the order of their first lines, each line where the list has it.
std::string helpText(const std::vector<HelpLine>& lines);

}  // namespace zebsh::platform
