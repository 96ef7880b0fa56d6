// Finding "<", ">" and ">>" in a command and taking them out of it.
#pragma once

#include "shell/redirection_state.h"

namespace zebsh {

struct RedirectionNames {
  bool inputGiven = false;
  bool outputGiven = false;
  bool append = false;  // the output redirection was ">>"
  char input[redirectionNameSize] = {};
  char output[redirectionNameSize] = {};
};

// Takes each redirection outside double quotes, with the blanks after its sign and its file
// name, out of command (in place, the gap closed); a later one of a direction replaces an earlier
// one. A name of 67 characters or more abandons the command with NameTooLong.
void takeRedirections(char* command, RedirectionNames& names);

}  // namespace zebsh
