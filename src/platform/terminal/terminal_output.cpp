#include "platform/terminal/terminal_output.h"

#include "platform/base/unique_fd.h"

namespace zebsh::platform {
namespace {
constexpr char escape = 0x1B;

// Where the text of the last line starts: after the last CR or LF that is no ESC's second byte
// (an ESC takes the byte after it, unless an ESC before it took the ESC), or 0 when the bytes
// end no line.
std::size_t lastLineStart(const char* bytes, std::size_t count) {
  for (std::size_t end = count; end > 0; --end) {
    if (bytes[end - 1] != '\r' && bytes[end - 1] != '\n') continue;
    std::size_t escapes = 0;
    while (escapes < end - 1 && bytes[end - 2 - escapes] == escape) ++escapes;
    if (escapes % 2 == 0) return end;
  }
  return 0;
}
}  // namespace

std::string TerminalOutput::translate(const char* bytes, std::size_t count, bool& escapePending) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (!escapePending) {
      if (c == escape) {
        escapePending = true;
      } else {
        out.push_back(c);
      }
      continue;
    }
    escapePending = false;
    switch (c) {
      case 'E':
        out += "\x1b[H\x1b[2J";
        break;
      case 'p':
        out += "\x1b[7m";
        break;
      case 'q':
        out += "\x1b[27m";
        break;
      default:
        // Not one of ours: the ESC passes, and a second ESC may start one.
        out.push_back(escape);
        if (c == escape) {
          escapePending = true;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

// A terminal that is gone loses the output; the shell goes on.
void TerminalOutput::put(const std::string& bytes) { writeAll(fd_, bytes.data(), bytes.size()); }

void TerminalOutput::write(const char* bytes, std::size_t count) {
  // Only what follows the last line end can stay on the line: a long write is looked at from there.
  std::size_t i = lastLineStart(bytes, count);
  if (i > 0) currentLine_.clear();
  for (; i < count; ++i) {
    const char c = bytes[i];
    if (c == escape && i + 1 < count) {
      ++i;  // a two-byte control sequence shows nothing on the line
    } else if (c == '\r' || c == '\n') {
      currentLine_.clear();
    } else if (c == '\b') {
      if (!currentLine_.empty()) currentLine_.pop_back();
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      currentLine_.push_back(c);
    }
  }
  if (translate_) {
    put(translate(bytes, count, escapePending_));
  } else {
    writeAll(fd_, bytes, count);
  }
}

}  // namespace zebsh::platform
