#include <cstring>

#include "commands/commands.h"
#include "commands/dir_paging.h"
#include "commands/text_files.h"
#include "commands/type_more.h"
#include "shell/arena.h"
#include "shell/output.h"

namespace zebsh {
namespace {

constexpr uint16_t copyBufferSize = 256;
constexpr char lineFeed = 0x0A;

// The output of one block read, its line feeds turned into CR LF, gathered into one write. It
// is written before the next read and before a pause, so a break or an error met at either
// finds nothing that was read and not written.
class BlockOutput {
 public:
  void add(const char* bytes, std::size_t count) {
    std::memcpy(bytes_ + used_, bytes, count);
    used_ += count;
  }
  void addLineEnd() {
    bytes_[used_++] = '\r';
    bytes_[used_++] = '\n';
  }
  void write() {
    if (used_ == 0) return;
    fileWrite(standardOutput, bytes_, static_cast<uint16_t>(used_));
    used_ = 0;
  }

 private:
  char bytes_[2 * copyBufferSize];  // a block of nothing but line feeds doubles
  std::size_t used_ = 0;
};

}  // namespace

void copyToConsole(FileHandle handle, bool pause) {
  StackBuffer buffer(copyBufferSize);
  BlockOutput output;
  bool lineEnded = false;
  bool finished = false;
  while (!finished) {
    const int32_t count = fileRead(handle, buffer.data(), copyBufferSize);
    if (count <= 0) break;
    const char* byte = buffer.data();
    const char* end = byte + count;
    // A Ctrl-Z ends the text: nothing from it on is written.
    if (const void* stop = std::memchr(byte, ctrlZ, static_cast<std::size_t>(count))) {
      end = static_cast<const char*>(stop);
      finished = true;
    }
    while (byte < end) {
      // Everything up to the next line feed goes out as it stands, carriage returns and tabs
      // included; the line feed becomes the paged line end.
      const auto* feed =
          static_cast<const char*>(std::memchr(byte, lineFeed, static_cast<std::size_t>(end - byte)));
      const char* const runEnd = feed != nullptr ? feed : end;
      if (runEnd != byte) {
        output.add(byte, static_cast<std::size_t>(runEnd - byte));
        lineEnded = false;
      }
      if (feed == nullptr) break;
      output.addLineEnd();
      lineEnded = true;
      if (pause && countLineEnd(pause)) {
        output.write();
        pauseAtFullScreen();
      }
      byte = feed + 1;
    }
    output.write();
  }
  if (!lineEnded) pagedNewline(pause);
}

}  // namespace zebsh
