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
constexpr char lineEnd[] = "\r\n";

// The output of one block read, its line feeds turned into CR LF, gathered into one write. It
// is written before the next read and before a pause, so a break or an error met at either
// finds nothing that was read and not written.
class BlockOutput {
 public:
  void add(const char* bytes, std::size_t count) {
    std::memcpy(bytes_ + used_, bytes, count);
    used_ += count;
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
    const char* const end = byte + count;
    while (byte < end) {
      if (*byte == ctrlZ) {
        finished = true;
        break;
      }
      if (*byte == lineFeed) {
        output.add(lineEnd, 2);
        if (countLineEnd(pause)) {
          output.write();
          pauseAtFullScreen();
        }
        lineEnded = true;
        ++byte;
        continue;
      }
      // Everything up to the next line feed or Ctrl-Z goes out as it stands, carriage returns
      // and tabs included.
      const char* runEnd = byte;
      while (runEnd < end && *runEnd != lineFeed && *runEnd != ctrlZ) ++runEnd;
      output.add(byte, static_cast<std::size_t>(runEnd - byte));
      lineEnded = false;
      byte = runEnd;
    }
    output.write();
  }
  if (!lineEnded) pagedNewline(pause);
}

}  // namespace zebsh
