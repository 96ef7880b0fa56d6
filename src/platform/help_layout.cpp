#include "platform/help_layout.h"

#include <memory>
#include <string>
#include <vector>

namespace zebsh::platform {
namespace {

struct HelpGroup {
  const char* title;
  std::vector<std::string> options;
};

const char* const otherGroup = "Other";

// The groups in the order --help shows them.
const std::vector<HelpGroup>& helpGroups() {
  static const std::vector<HelpGroup> groups = {
      {"Drives", {"--drive", "--zeb", "--current", "--printer", "--aux"}},
      {"Identity of the host",
       {"--host-dir", "--edition", "--release", "--return-code", "--verify", "--country", "--switchchar",
        "--clock", "--env", "--env-size"}},
      {"Images", {"--formats", "--mkimage", "--format", "--label", "--no-stamps", "--check"}},
      {"Testing", {"--broken-environment", "--no-memory-growth"}},
      {"General", {"--error-exit", "--help", "--version"}},
  };
  return groups;
}

const char* groupOf(const CLI::Option& option) {
  const auto& names = option.get_lnames();
  if (names.empty()) return otherGroup;
  for (const auto& group : helpGroups()) {
    for (const auto& name : group.options) {
      if (name == "--" + names.front()) return group.title;
    }
  }
  return otherGroup;
}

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

class HelpLayout : public CLI::Formatter {
 public:
  HelpLayout() { column_width(34); }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string text = usage;
    std::vector<std::string> titles;
    for (const auto& group : helpGroups()) titles.emplace_back(group.title);
    titles.emplace_back(otherGroup);
    for (const auto& title : titles) {
      const auto options =
          app->get_options([&title](const CLI::Option* option) { return option->get_group() == title; });
      if (!options.empty()) text += make_group(title, false, options);
    }
    return text + "\n" + footer;
  }

  // Only the value's name: the option's own text says what it needs.
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string type = option->get_type_name();
    return type.empty() ? std::string() : " " + type;
  }
};

}  // namespace

void arrangeHelp(CLI::App& app) {
  for (CLI::Option* option : app.get_options()) option->group(groupOf(*option));
  app.formatter(std::make_shared<HelpLayout>());
}

}  // namespace zebsh::platform
