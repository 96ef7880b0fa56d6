/*
 * Serves keys, lines and break checks from one buffer, which is refilled from the source only when
 * its last byte has been taken. next() looks at a byte and consume() takes it, so a check can
 * leave the byte for a later read.
 */
#include "platform/terminal/byte_stream_input.h"

namespace zebsh::platform {
namespace {
constexpr char ctrlC = 0x03;
}  // namespace

ByteStreamInput::ByteStreamInput(Source source, Echo echo)
    : source_(std::move(source)), echo_(std::move(echo)) {}

int ByteStreamInput::next(Fetch fetch) {
  while (true) {
    if (position_ == buffer_.size()) {
      buffer_.clear();
      position_ = 0;
      if (ended_ || fetch == Fetch::no) return -1;
      const int got = source_ ? source_(buffer_, fetch == Fetch::wait) : -1;
      if (got < 0) ended_ = true;
      if (got <= 0 || buffer_.empty()) return -1;
    }
    const auto byte = static_cast<unsigned char>(buffer_[position_]);
    // A CR ends its line at once, without waiting to see whether an LF follows. The LF is dropped
    // here at the next look, even if it arrives in a later batch.
    if (byte == '\n' && afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      ++position_;
      continue;
    }
    return byte;
  }
}

void ByteStreamInput::consume() {
  // Valid only after next() has returned a byte, since position_ must lie inside the buffer.
  afterCarriageReturn_ = buffer_[position_] == '\r';
  ++position_;
}

int ByteStreamInput::readKey() {
  const int byte = next(Fetch::wait);
  if (byte < 0) return -1;
  consume();
  return byte == '\n' ? '\r' : byte;
}

bool ByteStreamInput::keyWaiting() { return next(Fetch::ifReady) >= 0 || ended_; }

bool ByteStreamInput::takeBreak() {
  if (next(Fetch::no) != ctrlC) return false;
  consume();
  return true;
}

bool ByteStreamInput::readLine(std::string& line, std::size_t max, bool& interrupted) {
  line.clear();
  interrupted = false;
  int byte = next(Fetch::wait);
  // False means that the input ended before any byte of this line; an empty line gives true.
  if (byte < 0) return false;
  while (byte >= 0) {
    consume();
    if (byte == '\r' || byte == '\n') {
      echo_(line + "\r");
      return true;
    }
    if (byte == ctrlC) {
      interrupted = true;
      echo_(line);
      return true;
    }
    // Beyond the maximum DOS refuses further characters until the line is ended.
    if (line.size() < max) line.push_back(static_cast<char>(byte));
    byte = next(Fetch::wait);
  }
  // The input ended inside a line: the line counts as typed and ended.
  echo_(line + "\r");
  return true;
}

}  // namespace zebsh::platform
