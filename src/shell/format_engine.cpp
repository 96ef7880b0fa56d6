#include "shell/format_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shell/digits.h"

namespace zebsh {
namespace {

constexpr uint16_t noPrecision = 0x7FFF;
constexpr char lowerHexDigits[] = "0123456789abcdef";
constexpr char upperHexDigits[] = "0123456789ABCDEF";

// Hands out the arguments in order; once they are used up every further one reads as a
// number 0 whose string is empty, so a format with too few arguments prints harmlessly.
class ArgumentCursor {
 public:
  explicit ArgumentCursor(std::span<const FmtArg> args) : args_(args) {}
  FmtArg take() { return next_ < args_.size() ? args_[next_++] : FmtArg(0); }

 private:
  std::span<const FmtArg> args_;
  std::size_t next_ = 0;
};

struct Directive {
  bool leftJustified = false;
  char pad = ' ';
  uint16_t width = 0;
  uint16_t precision = noPrecision;
  bool isLong = false;
  char conversion = 0;
};

bool isNumber(char conversion) {
  return conversion == 'd' || conversion == 'u' || conversion == 'x' || conversion == 'X';
}

// The length of text, looking at no more than limit bytes.
std::size_t boundedLength(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return length;
}

// Copies produced text, stopping at a NUL, with every line feed as carriage return and line feed.
void putText(const char* text, std::size_t length, FormatSink& sink) {
  for (std::size_t i = 0; i < length && text[i] != 0; ++i) {
    if (text[i] == '\n') sink.put('\r');
    sink.put(text[i]);
  }
}

// The text cut to the precision and padded to the width; a zero-padded negative number keeps
// its minus sign in front of the zeros (-0042).
void putField(const char* text, std::size_t length, const Directive& directive, FormatSink& sink) {
  if (length > directive.precision) length = directive.precision;
  const std::size_t padding = directive.width > length ? directive.width - length : 0;
  if (directive.leftJustified) {
    putText(text, length, sink);
    for (std::size_t i = 0; i < padding; ++i) sink.put(' ');
    return;
  }
  if (directive.pad == '0' && length > 0 && text[0] == '-' && isNumber(directive.conversion)) {
    sink.put('-');
    ++text;
    --length;
  }
  for (std::size_t i = 0; i < padding; ++i) sink.put(directive.pad);
  putText(text, length, sink);
}

uint16_t readCount(const char*& p, ArgumentCursor& args) {
  if (*p == '*') {
    ++p;
    return static_cast<uint16_t>(args.take().value);
  }
  return readDigitRun(p);
}

// Everything from after the "%" up to and including the conversion character (NUL when the
// format ends inside the directive; then p stays on that NUL).
Directive readDirective(const char*& p, ArgumentCursor& args) {
  Directive directive;
  if (*p == '-') {
    directive.leftJustified = true;
    ++p;
  } else if (*p == '0') {
    directive.pad = '0';  // not stepped over: it is also the first width digit
  }
  directive.width = readCount(p, args);
  if (*p == '.') {
    ++p;
    directive.precision = readCount(p, args);
  }
  if (*p == 'l') {
    directive.isLong = true;
    ++p;
  }
  directive.conversion = *p;
  if (*p != 0) ++p;
  return directive;
}

// Digits of value, written right to left ending at end; returns the first digit.
char* unsignedDigits(uint32_t value, uint32_t base, const char* digitSet, char* end) {
  char* first = end;
  do {
    *--first = digitSet[value % base];
    value /= base;
  } while (value != 0);
  return first;
}

// The directive's number as text in scratch (room for a sign and ten digits); returns the
// text's start. A 16-bit "d" value is sign-extended, a "%ld" value is signed 32-bit, and
// every value is printed in full.
const char* numberText(const Directive& directive, uint32_t raw, char (&scratch)[12]) {
  const uint32_t value = directive.isLong ? raw : (raw & 0xFFFFu);
  char* end = scratch + sizeof scratch - 1;
  *end = 0;
  switch (directive.conversion) {
    case 'd': {
      const int32_t signedValue =
          directive.isLong ? static_cast<int32_t>(value) : static_cast<int16_t>(static_cast<uint16_t>(value));
      if (signedValue >= 0)
        return unsignedDigits(static_cast<uint32_t>(signedValue), 10, lowerHexDigits, end);
      // The magnitude in unsigned arithmetic, so that -2147483648 has one too.
      char* first = unsignedDigits(0u - static_cast<uint32_t>(signedValue), 10, lowerHexDigits, end);
      *--first = '-';
      return first;
    }
    case 'u':
      return unsignedDigits(value, 10, lowerHexDigits, end);
    case 'x':
      return unsignedDigits(value, 16, lowerHexDigits, end);
    default:  // 'X'
      return unsignedDigits(value, 16, upperHexDigits, end);
  }
}

void putConversion(const Directive& directive, ArgumentCursor& args, FormatSink& sink) {
  const FmtArg arg = args.take();
  if (isNumber(directive.conversion)) {
    char scratch[12];
    const char* text = numberText(directive, arg.value, scratch);
    putField(text, std::strlen(text), directive, sink);
    return;
  }
  switch (directive.conversion) {
    case 's': {
      const char* text = arg.text != nullptr ? arg.text : "";
      putField(text, boundedLength(text, directive.precision), directive, sink);
      break;
    }
    case 'c': {
      // Always one character wide, even a NUL that writes nothing.
      const char character[1] = {static_cast<char>(arg.value & 0xFF)};
      putField(character, 1, directive, sink);
      break;
    }
    default: {
      const char character[1] = {directive.conversion};
      putField(character, 1, directive, sink);
      break;
    }
  }
}

}  // namespace

void formatText(const char* format, std::span<const FmtArg> args, FormatSink& sink) {
  ArgumentCursor cursor(args);
  const char* p = format;
  while (*p != 0) {
    if (*p != '%') {
      putText(p, 1, sink);
      ++p;
      continue;
    }
    ++p;
    const Directive directive = readDirective(p, cursor);
    if (directive.conversion == 0) return;  // the format ended inside the directive
    putConversion(directive, cursor, sink);
  }
}

}  // namespace zebsh
