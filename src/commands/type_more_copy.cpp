/*
 * Splits each block read into runs of text, written out directly, and line feeds, which go through
 * pagedNewline with the caller's pause flag.
 */
#include "commands/commands.h"
#include "commands/text_files.h"
#include "commands/type_more.h"
#include "shell/arena.h"
#include "shell/output.h"

namespace zebsh {
namespace {

constexpr uint16_t copyBufferSize = 256;
constexpr char lineFeed = 0x0A;

}  // namespace

void copyToConsole(FileHandle handle, bool pause) {
  StackBuffer buffer(copyBufferSize);
  // Kept across blocks, so a line spanning two reads is not broken; starting false gives empty
  // input its one line end.
  bool lineEnded = false;
  bool finished = false;
  while (!finished) {
    const int32_t count = fileRead(handle, buffer.data(), copyBufferSize);
    if (count <= 0) break;
    const char* byte = buffer.data();
    const char* const end = byte + count;
    while (byte < end) {
      if (*byte == ctrlZ) {
        // The break leaves only the inner loop; this flag prevents another read.
        finished = true;
        break;
      }
      if (*byte == lineFeed) {
        pagedNewline(pause);
        lineEnded = true;
        ++byte;
        continue;
      }
      // Everything up to the next line feed or Ctrl-Z goes out as one block, carriage returns
      // and tabs included.
      const char* runEnd = byte;
      while (runEnd < end && *runEnd != lineFeed && *runEnd != ctrlZ) ++runEnd;
      // Never empty, because the byte at its start is neither stop character.
      fileWrite(standardOutput, byte, static_cast<uint16_t>(runEnd - byte));
      lineEnded = false;
      byte = runEnd;
    }
  }
  if (!lineEnded) pagedNewline(pause);
}

}  // namespace zebsh
