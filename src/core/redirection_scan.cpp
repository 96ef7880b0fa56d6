/*
 * Cuts the redirections out of a command in one pass from left to right, leaving their file names
 * and kinds in the names record.
 */
#include "core/redirection_scan.h"

#include <cstring>

#include "console/parsing.h"

namespace zebsh {

void takeRedirections(char* command, RedirectionNames& names) {
  bool insideQuotes = false;
  char* p = command;
  while (*p != '\0') {
    if (*p == '"') insideQuotes = !insideQuotes;
    if (insideQuotes || (*p != '<' && *p != '>')) {
      ++p;
      continue;
    }
    char* const sign = p;
    const bool output = *p == '>';
    const bool append = output && p[1] == '>';
    p = skipBlanks(p + (append ? 2 : 1));
    if (output) {
      names.outputGiven = true;
      names.append = append;
      p = scanPathToken(names.output, p, false);
    } else {
      names.inputGiven = true;
      p = scanPathToken(names.input, p, false);
    }
    // The added one moves the terminator too; scanning resumes at sign, where the next redirection
    // may now stand.
    std::memmove(sign, p, std::strlen(p) + 1);
    p = sign;
  }
}

}  // namespace zebsh
