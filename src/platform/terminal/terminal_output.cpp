#include "platform/terminal/terminal_output.h"

#include "platform/base/unique_fd.h"

namespace zebsh::platform {
namespace {
constexpr char escape = 0x1B;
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
  for (std::size_t i = 0; i < count; ++i) {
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
  put(translate_ ? translate(bytes, count, escapePending_) : std::string(bytes, count));
}

}  // namespace zebsh::platform
