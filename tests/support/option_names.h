// The long options a text names, for checks that the help, the manual page and the option
// table agree.
#pragma once

#include <set>
#include <string>

namespace zebsh::testing {

// Every "--name" in a text.
std::set<std::string> optionNames(const std::string& text);

}  // namespace zebsh::testing
