/*
 * Builds the help screen as one string: the usage line, the options under their group headings,
 * then the footer. One pass over the list collects the group names, and a second pass per group
 * lays out its lines in two columns.
 */
#include "platform/help_layout.h"

namespace zebsh::platform {
namespace {

// Where the option's text starts; names and value that reach it have a line of their own.
constexpr std::size_t textColumn = 34;

const char* const usage = "Usage: zebsh [options] [--] [command tail]\n";

const char* const footer =
    "Examples:\n"
    "  zebsh /C dir                    list the current directory (drive C:) and end\n"
    "  zebsh --zeb B=disk.img          a session with the ZEB image disk.img as drive B:\n"
    "\n"
    "Exit codes:\n"
    "  0    the shell ended with EXIT, --help, --version, --formats or --mkimage did its work, or\n"
    "       --check found the image consistent\n"
    "  1    another zebsh holds the console of this host directory, --mkimage failed, or --check found\n"
    "       the image inconsistent (or no format fitting it)\n"
    "  2    a bad command line\n"
    "  255  the host release is below 6.0\n";

std::string optionLine(const HelpLine& line) {
  std::string text = std::string("  ") + line.names;
  if (line.value != nullptr) text += std::string(" ") + line.value;
  // At 33 characters one space still parts the columns; at 34 none would, so the text moves to the
  // next line, indented to the same column.
  if (text.size() >= textColumn) {
    text += "\n" + std::string(textColumn, ' ');
  } else {
    text.resize(textColumn, ' ');
  }
  return text + line.text + "\n";
}

}  // namespace

std::string helpText(const std::vector<HelpLine>& lines) {
  std::string text = usage;
  std::vector<std::string> groups;
  for (const HelpLine& line : lines) {
    bool known = false;
    // Compares the characters, not the pointers, so lines of one group need not share a literal or
    // stand together in the list.
    for (const auto& group : groups) known = known || group == line.group;
    if (!known) groups.emplace_back(line.group);
  }
  for (const auto& group : groups) {
    text += "\n" + group + ":\n";
    for (const HelpLine& line : lines) {
      if (group == line.group) text += optionLine(line);
    }
  }
  return text + "\n" + footer;
}

}  // namespace zebsh::platform
