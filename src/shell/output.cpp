#include "shell/output.h"

#include <cstring>
#include <span>

#include "host/host.h"
#include "shell/format_engine.h"
#include "shell/handle_entry_override.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t printBufferSize = 128;  // the NUL the buffer was sized for included

// printFormatted's buffer: a full buffer goes out as one write and filling starts again, so a
// long text leaves in pieces instead of running past the buffer.
class ConsolePieces final : public FormatSink {
 public:
  void put(char c) override {
    if (used_ == capacity) flush();
    buffer_[used_++] = c;
  }
  // Writes what is left; returns the number of bytes written in all.
  int finish() {
    flush();
    return written_;
  }

 private:
  static constexpr uint16_t capacity = printBufferSize - 1;
  void flush() {
    if (used_ == 0) return;
    writeConsole(used_, buffer_);
    written_ += used_;
    used_ = 0;
  }
  char buffer_[printBufferSize];
  uint16_t used_ = 0;
  int written_ = 0;
};

// formatToBuffer's destination: bytes beyond its room are dropped, the NUL always fits.
class BoundedText final : public FormatSink {
 public:
  BoundedText(char* dest, uint16_t capacity) : dest_(dest), capacity_(capacity) {}
  void put(char c) override {
    if (used_ + 1 < capacity_) dest_[used_++] = c;
  }
  int finish() {
    if (capacity_ > 0) dest_[used_] = 0;
    return used_;
  }

 private:
  char* dest_;
  uint16_t capacity_;
  uint16_t used_ = 0;
};

std::span<const FmtArg> asSpan(std::initializer_list<FmtArg> args) { return {args.begin(), args.size()}; }

}  // namespace

void writeConsole(uint16_t count, const void* bytes) {
  // A write of no bytes would cut a redirected output file off at its position.
  if (count == 0) return;
  // A failed write (a full disk under redirection) is not looked at: there is nowhere to say so.
  if (!shell.consoleOverride) {
    static_cast<void>(host::dos().writeFile(standardOutput, bytes, count));
    return;
  }
  // Handle 1 leads to the shell's own standard output while the bytes go out.
  const HandleEntryOverride own(standardOutput, shell.savedStdoutEntry);
  static_cast<void>(host::dos().writeFile(standardOutput, bytes, count));
}

void printNewline() { writeConsole(2, "\r\n"); }

void printChar(char c) { writeConsole(1, &c); }

void printString(const char* text) {
  // One write, unless the text is longer than a single write can carry.
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const uint16_t piece = left > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(left);
    writeConsole(piece, text);
    text += piece;
    left -= piece;
  }
}

void printLine(const char* text) {
  char line[256];
  const std::size_t length = std::strlen(text);
  if (length > sizeof line - 2) {
    printString(text);
    printNewline();
    return;
  }
  std::memcpy(line, text, length);
  line[length] = '\r';
  line[length + 1] = '\n';
  writeConsole(static_cast<uint16_t>(length + 2), line);
}

int printFormattedArgs(const char* format, std::initializer_list<FmtArg> args) {
  ConsolePieces pieces;
  formatText(format, asSpan(args), pieces);
  return pieces.finish();
}

int formatToBufferArgs(char* dest, uint16_t capacity, const char* format,
                       std::initializer_list<FmtArg> args) {
  BoundedText text(dest, capacity);
  formatText(format, asSpan(args), text);
  return text.finish();
}

}  // namespace zebsh
