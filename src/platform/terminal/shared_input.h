// Standard input read as the console's byte stream, taking from it no more than the shell reads:
// the script that started zebsh, and whatever runs after it, read on from where zebsh stopped.
// A seekable file is read ahead in blocks and what was not used is given back at the end by
// seeking to the end of what was; a terminal gives at most a line to each read; a pipe and
// anything else that cannot seek are read a byte at a time, as sh reads them.
#pragma once

#include <cstddef>
#include <string>

namespace zebsh::platform {

class SharedInput {
 public:
  explicit SharedInput(int fd) : fd_(fd) {}
  SharedInput(const SharedInput&) = delete;
  SharedInput& operator=(const SharedInput&) = delete;

  // The contract of ByteStreamInput::Source: the bytes are appended to into; returns how many,
  // 0 when wait is false and none are ready, -1 at the end. A SIGINT while waiting gives 03h.
  int read(std::string& into, bool wait);
  // The last unread bytes read are not the shell's: a seekable file is set back before them.
  void giveBack(std::size_t unread);

 private:
  enum class Kind { unknown, seekable, terminal, stream };
  std::size_t blockSize();

  int fd_;
  Kind kind_ = Kind::unknown;
};

}  // namespace zebsh::platform
