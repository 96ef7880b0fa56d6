// Keys and lines read from a stream of bytes: scripted input, or standard input when it is not a
// terminal. A line ends at LF, CR or CR LF; a lone LF read as a key is Enter (CR); byte 03h is
// Ctrl-C. Typed lines are echoed as DOS echoes them: the text, then CR.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace zebsh::platform {

class ByteStreamInput {
 public:
  // Appends more bytes to the string and returns how many; 0 when none are ready yet (only when
  // wait is false), -1 at the end of the input. No source: the input is what was appended.
  using Source = std::function<int(std::string& into, bool wait)>;
  using Echo = std::function<void(const std::string& text)>;

  ByteStreamInput(Source source, Echo echo);

  int readKey();  // -1 at the end
  // True when a key is waiting, or the input has ended (a key read answers at once then).
  bool keyWaiting();
  // No byte is left and the source has said that none will come.
  bool ended() { return next(Fetch::ifReady) < 0 && ended_; }
  bool readLine(std::string& line, std::size_t max, bool& interrupted);
  // A Ctrl-C that is the next byte already read is taken as a break. Nothing more is read for
  // it: the input may be shared with other readers, and a break check is no request for input.
  bool takeBreak();
  // Bytes read from the source that no read of the shell has taken yet.
  std::size_t unread() const { return buffer_.size() - position_; }
  // More input (scripted consoles); the input has not ended while there is some.
  void append(const std::string& bytes) {
    buffer_ += bytes;
    ended_ = false;
  }

 private:
  enum class Fetch { wait, ifReady, no };  // what the source is asked when no byte is left
  int next(Fetch fetch);                   // -1 when no byte is (yet) there
  void consume();

  Source source_;
  Echo echo_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool afterCarriageReturn_ = false;  // an LF right after a CR belongs to that line end
  bool ended_ = false;
};

}  // namespace zebsh::platform
