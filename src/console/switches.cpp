// Switch letters: found wherever they follow the switch character, alone or in groups, and
// erased from the argument text so that the file names around them parse cleanly.
#include <cstring>

#include "console/parsing.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

bool isAsciiLetter(char c) {
  const char lower = toLowerAscii(c);
  return lower >= 'a' && lower <= 'z';
}

// The letter at k goes; a switch character in front of it becomes a blank. When another
// letter of the group follows, the letter turns into a switch character so that the next one
// is erased the same way, and a group running into a file name leaves one switch character.
void eraseSwitchLetter(char* text, std::size_t k) {
  if (k > 0 && text[k - 1] == shell.switchChar) text[k - 1] = ' ';
  const char next = text[k + 1];
  text[k] = (next == 0 || isBlankChar(next) || next == shell.switchChar) ? ' ' : shell.switchChar;
}

}  // namespace

int parseSwitches(char* text, const char* letters, uint16_t& mask, bool tolerant) {
  mask = 0;
  bool inGroup = false;
  for (std::size_t k = 0; text[k] != 0; ++k) {
    const char c = text[k];
    if (!isAsciiLetter(c)) inGroup = false;
    if (inGroup) {
      const char* known = std::strrchr(letters, toLowerAscii(c));  // a letter listed twice counts last
      if (known != nullptr) {
        const auto bit = static_cast<unsigned>(known - letters);
        if (bit < 16) mask = static_cast<uint16_t>(mask | (1u << bit));
        eraseSwitchLetter(text, k);
      } else if (!tolerant) {
        printFormatted("Fejl i parameter: '%c%c'", shell.switchChar, c);
        shell.newlineOwed = true;
        return -1;
      }
    }
    if (c == shell.switchChar) inGroup = true;
  }
  return 0;
}

}  // namespace zebsh
