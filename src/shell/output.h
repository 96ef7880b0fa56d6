// Console output: everything the shell prints goes to handle 1 through these operations; the
// platform decides where handle 1 leads. The formatter is the shell's own printf-like engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace zebsh {

constexpr int16_t standardOutput = 1;  // the handle every print goes to

// One formatter argument: a number (16 bits are used unless the directive has "l") or a string.
struct FmtArg {
  uint32_t value = 0;
  const char* text = nullptr;

  template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
  FmtArg(T v) : value(static_cast<uint32_t>(static_cast<int64_t>(v))) {}  // NOLINT: implicit by design
  FmtArg(const char* s) : text(s) {}                                      // NOLINT
  FmtArg(char* s) : text(s) {}                                            // NOLINT
};

// Writes to handle 1; while shell.consoleOverride is set, to the shell's own standard output
// even when a command's output is redirected.
void writeConsole(uint16_t count, const void* bytes);
void printNewline();  // CR LF
void printChar(char c);
void printString(const char* text);  // no line end added
// The text and CR LF, in one write where they fit in a line's buffer (every batch or console
// line does).
void printLine(const char* text);

// The engine's two outlets (format_engine.h describes the directives). printFormatted writes
// the text with one writeConsole per 127 bytes (a short text is one write) and returns the
// number of bytes written; formatToBuffer returns the length before the NUL.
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
