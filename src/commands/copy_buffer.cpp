/*
 * Lends COPY its transfer memory for one run: the setup call sizes the buffer and records it in
 * the state, where a non-null pointer tells the release call that there is something to return.
 */
#include "commands/copy_buffer.h"

#include "console/messages.h"
#include "fs/error_codes.h"
#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint32_t paragraphBytes = 16;
constexpr uint32_t transferUnit = 512;

// Where the borrowed memory lies: above everything else the shell uses.
uint8_t borrowedMemory[transferSizeMax];

}  // namespace

int setUpTransferBuffer(CopyState& state) {
  host::DosServices& dos = host::dos();
  const uint32_t gained =
      shell.fullParagraphs > shell.neededParagraphs ? shell.fullParagraphs - shell.neededParagraphs : 0;
  // Rounds down to whole 512-byte units: 100 gained paragraphs are 1600 bytes, of which 1536 are
  // used.
  uint32_t size = gained * paragraphBytes / transferUnit * transferUnit;
  if (size > transferSizeMax) size = transferSizeMax;
  if (size == 0 || dos.resizeMemory(shell.fullParagraphs) < 0) {
    reportError(notEnoughMemory);
    return -1;
  }
  state.transferBuffer = borrowedMemory;
  state.transferSize = static_cast<uint16_t>(size);
  return 0;
}

void releaseTransferBuffer(CopyState& state) {
  if (state.transferBuffer == nullptr) return;
  host::dos().resizeMemory(shell.neededParagraphs);
  state.transferBuffer = nullptr;
}

}  // namespace zebsh
