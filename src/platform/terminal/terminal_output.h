// Console output on the host: bytes pass unchanged, except that on a terminal the host
// terminal's own sequences the shell sends (ESC "E" clear screen and home, ESC "p" and ESC "q"
// reverse video on and off) are shown as their ANSI equivalents.
#pragma once

#include <cstddef>
#include <string>

namespace zebsh::platform {

class TerminalOutput {
 public:
  TerminalOutput(int fd, bool translate) : fd_(fd), translate_(translate) {}
  void write(const char* bytes, std::size_t count);
  // The text of the line the cursor is on (what a line editor shows as its prompt).
  const std::string& currentLine() const { return currentLine_; }

  // The translation on its own (an ESC at the end of one piece waits for the next).
  static std::string translate(const char* bytes, std::size_t count, bool& escapePending);

 private:
  void put(const std::string& bytes);

  int fd_;
  bool translate_;
  bool escapePending_ = false;
  std::string currentLine_;
};

}  // namespace zebsh::platform
