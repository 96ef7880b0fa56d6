#include "core/redirection_scan.h"

#include <cstring>

#include "console/parsing.h"

namespace zebsh {

void takeRedirections(char* command, RedirectionNames& names) {
  bool insideQuotes = false;
  // Only quotes and the two signs matter: the text between them is passed over in one search.
  for (char* p = std::strpbrk(command, "\"<>"); p != nullptr; p = std::strpbrk(p, "\"<>")) {
    const bool quote = *p == '"';
    if (quote) insideQuotes = !insideQuotes;
    if (quote || insideQuotes) {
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
    std::memmove(sign, p, std::strlen(p) + 1);
    p = sign;
  }
}

}  // namespace zebsh
