// Console output: everything the shell prints goes to handle 1 through these operations; the
// platform decides where handle 1 leads. The formatter is the shell's own printf-like engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace zebsh {

// One formatter argument: a number (16 bits are used unless the directive has "l") or a string.
struct FmtArg {
  uint32_t value = 0;
  const char* text = nullptr;

  template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
  FmtArg(T v) : value(static_cast<uint32_t>(static_cast<int64_t>(v))) {}  // NOLINT: implicit by design
  FmtArg(const char* s) : text(s) {}  // NOLINT
  FmtArg(char* s) : text(s) {}        // NOLINT
};

void writeConsole(uint16_t count, const void* bytes);
void printNewline();
void printChar(char c);
void printString(const char* text);

int printFormattedArgs(const char* format, std::initializer_list<FmtArg> args);
int formatToBufferArgs(char* dest, uint16_t capacity, const char* format, std::initializer_list<FmtArg> args);

template <typename... Args>
int printFormatted(const char* format, Args&&... args) {
  return printFormattedArgs(format, {FmtArg(args)...});
}

// dest must hold capacity bytes; the result is cut to fit, NUL included.
template <typename... Args>
int formatToBuffer(char* dest, uint16_t capacity, const char* format, Args&&... args) {
  return formatToBufferArgs(dest, capacity, format, {FmtArg(args)...});
}

}  // namespace zebsh
