// Character classes and the small text operations every command's parsing rests on.
#include <array>
#include <cstring>

#include "console/parsing.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr char forbiddenNameChars[] = "*?\\.:;,=+<>|/\"[]";

constexpr uint8_t byteOf(char c) { return static_cast<uint8_t>(c); }

// One flag per byte value, so that a name is scanned without a search per character.
constexpr std::array<bool, 256> nameChars = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0x21; byte < table.size(); ++byte) table[byte] = true;
  for (const char* forbidden = forbiddenNameChars; *forbidden != '\0'; ++forbidden)
    table[byteOf(*forbidden)] = false;
  return table;
}();

}  // namespace

void toLowerText(char* text) {
  for (; *text != '\0'; ++text) *text = toLowerAscii(*text);
}

void toUpperText(char* text) {
  for (; *text != '\0'; ++text) *text = toUpperAscii(*text);
}

void toUpperText(char* begin, const char* end) {
  for (; begin < end; ++begin) *begin = toUpperAscii(*begin);
}
bool isNameChar(char c) { return nameChars[byteOf(c)]; }

bool isPathChar(char c) { return isNameChar(c) || c == shell.pathSeparator || c == '.' || c == ':'; }

const char* skipBlanks(const char* p) {
  while (isBlankChar(*p)) ++p;
  return p;
}

char* skipBlanks(char* p) { return const_cast<char*>(skipBlanks(static_cast<const char*>(p))); }

// Compacts in place: out never gets ahead of in, so no character is overwritten before it is read.
void removeBlanks(char* s) {
  char* out = s;
  for (const char* in = s; *in != 0; ++in) {
    if (!isBlankChar(*in)) *out++ = *in;
  }
  *out = 0;
}

// A sign is skipped like any other non-digit, so "-12," gives 12 and leaves the cursor on the
// comma.
bool parseDecimal(uint16_t& value, const char*& cursor) {
  value = 0;
  while (*cursor != 0 && !isDecimalDigit(*cursor)) ++cursor;
  if (*cursor == 0) return false;
  value = readDigitRun(cursor);
  return true;
}

bool parseDecimal(uint16_t& value, char*& cursor) {
  const char* reading = cursor;
  const bool found = parseDecimal(value, reading);
  // Advancing by the distance read moves the writable cursor without a const_cast, also when no
  // digit was found.
  cursor += reading - cursor;
  return found;
}

bool hasWildcard(const char* s) { return std::strpbrk(s, "*?") != nullptr; }

}  // namespace zebsh
