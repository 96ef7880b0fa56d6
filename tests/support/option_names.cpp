/*
 * Scans for "--" followed by lowercase letters or dashes and collects each distinct name, dashes
 * included.
 */
#include "support/option_names.h"

#include <cctype>

namespace zebsh::testing {

std::set<std::string> optionNames(const std::string& text) {
  std::set<std::string> names;
  for (auto at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    auto end = at + 2;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-'))
      ++end;
    if (end > at + 2) names.insert(text.substr(at, end - at));
    // The loop adds 2, so the next search starts at end.
    at = end - 2;
  }
  return names;
}

}  // namespace zebsh::testing
