// Terminal control strings: a user's own sequence from the environment, written with its
// backslash-octal escapes decoded, or the built-in two-character default.
#include "console/parsing.h"
#include "shell/arena.h"
#include "shell/environment.h"
#include "shell/output.h"

namespace zebsh {
namespace {

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
constexpr int octalDigitsMax = 3;

}  // namespace

void writeEscapedText(const char* text) {
  bool inEscape = false;
  int digits = 0;
  uint8_t value = 0;
  for (; *text != 0; ++text) {
    const char c = *text;
    if (!inEscape) {
      if (c == '\\') {
        inEscape = true;
        digits = 0;
        value = 0;
      } else {
        printChar(c);
      }
      continue;
    }
    if (isOctalDigit(c)) {
      value = static_cast<uint8_t>(value * 8 + (c - '0'));  // modulo 256, as the byte register held it
      if (++digits == octalDigitsMax) {
        printChar(static_cast<char>(value));
        inEscape = false;
      }
      continue;
    }
    // Any other character ends the escape early; it is written itself, never escaping again.
    if (digits > 0) printChar(static_cast<char>(value));
    printChar(c);
    inEscape = false;
  }
  // A pending byte at the end goes out only when it is not zero: a value ending in "\0" adds nothing.
  if (inEscape && digits > 0 && value != 0) printChar(static_cast<char>(value));
}

void emitControlSequence(const char* variableName, const char* defaultText) {
  char* scratch = arenaScratch();
  if (getEnvVar(variableName, scratch, arenaScratchAvailable()) >= 0) {
    writeEscapedText(scratch);
  } else {
    printFormatted(defaultText);
  }
}

}  // namespace zebsh
