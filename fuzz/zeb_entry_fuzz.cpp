// libFuzzer target for the ZEB file system on damaged media: the input becomes the directory
// (and the first data blocks) of an image in an in-memory host, optionally with damaged drive
// parameters, and the layer then searches it for every user, sizes and reads every file it
// finds, counts the free space, and writes, renames and deletes a file on it. Nothing may
// crash, hang or touch memory outside its buffers; device errors are answered with Ignore.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup.h"
#include "fs/file_access.h"
#include "host/native_services.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace {

using zebsh::testing::FakeGeometry;
using zebsh::testing::FakeHost;

// Nobody reads what the layer prints (a damaged map prints a warning for every block number
// out of range, thousands an input): keeping it would cost more than the printing.
class QuietHost : public FakeHost {
 public:
  int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) override {
    return handle == 1 ? count : FakeHost::writeFile(handle, buffer, count);
  }

  // What a fresh host would be for this input: the shell's state as at start, drive A: a bare
  // image of this geometry, 300 answers of Ignore, and none of the last round's records.
  void startRound(const FakeGeometry& geometry) {
    zebsh::resetShellState();
    addZebImage(0, geometry, {});
    keys.assign(300, 'i');
    keysRanOut = false;
    keyEntries.clear();
    dosCalls.clear();
    diskCalls.clear();
    closedHandles.clear();
    searchPatterns.clear();
    transferAddress = nullptr;
  }
};

// Reads a little of each part of a file a damaged entry may get wrong: its start, across the
// end of the first extent (16 or 32 KiB in every format here) and its end. A damaged size may be
// huge and each block of a missing extent costs a directory search, so reading the whole file
// would cost more than every other step.
void readFile(const char* path) {
  const zebsh::FileHandle h = zebsh::fileOpen(path, 0);
  if (h < 0) return;
  static uint8_t buffer[4096];
  zebsh::fileRead(h, buffer, sizeof buffer);
  for (const int32_t boundary : {16384, 32768}) {
    zebsh::fileSeek(h, boundary - 5, 0);
    zebsh::fileRead(h, buffer, 100);
  }
  zebsh::fileSeek(h, -5, 2);
  zebsh::fileRead(h, buffer, 100);
  zebsh::fileClose(h);
}

void exercise(uint8_t otherUser) {
  const uint8_t users[] = {0, otherUser};
  for (int u = 0; u < (otherUser == 0 ? 1 : 2); ++u) {
    zebsh::shell.currentUser = users[u];
    // System files (every file the layer lists) and the label.
    for (uint16_t attributes : {0x04, 0x08}) {
      zebsh::SearchRecord record;
      int found = 0;
      for (int16_t r = zebsh::findFirst("A:*.*", attributes, record); r == 0 && found < 64;
           r = zebsh::findNext(record), ++found) {
        if (attributes == 0x04 && found < 2) readFile((std::string("A:") + record.name()).c_str());
      }
    }
  }
  zebsh::shell.currentUser = 0;
  uint16_t available = 0, bytesPerSector = 0, total = 0;
  zebsh::diskFreeSpace(1, available, bytesPerSector, total);
  const zebsh::FileHandle out = zebsh::fileCreate("A:NEW.DAT", 0);
  if (out >= 0) {
    static uint8_t data[5000];
    zebsh::fileWrite(out, data, sizeof data);
    zebsh::fileClose(out);
  }
  readFile("A:NEW.DAT");
  const zebsh::FileHandle append = zebsh::fileOpen("A:*.*", 1);
  if (append >= 0) {
    zebsh::fileSeek(append, 0, 2);
    zebsh::fileWrite(append, "more", 4);
    zebsh::fileClose(append);
  }
  zebsh::fileRename("A:NEW.DAT", "A:OLD.DAT");
  zebsh::fileAttributes("A:?*", 0, false);
  zebsh::fileDelete("A:*.*");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const FakeGeometry formats[] = {
      zebsh::testing::sssd8Format(), FakeGeometry{512, 32, 80, 0, 4096, 128, 0}, zebsh::testing::dd5Format(),
      FakeGeometry{512, 4, 301, 0, 2048, 64, 0}};
  // One host for the whole run: making one costs more than most inputs (its memory segments
  // are fresh pages each time), and a round uses nothing of it that startRound does not renew.
  static QuietHost host;
  const FakeGeometry& geometry = formats[data[0] % 4];
  host.startRound(geometry);
  std::size_t at = 1;
  // Bit 7 of the first byte: the next bytes damage the drive parameters.
  if ((data[0] & 0x80) != 0) {
    for (uint16_t offset = 0; offset < zebsh::host::driveParametersSize && at < size; ++offset) {
      host.patchParameters(0, offset, data[at++]);
    }
  }
  // The rest is laid over the directory and the blocks after it, wrapping round to fill them.
  const std::size_t rest = size - at;
  if (rest == 0) return 0;
  std::vector<uint8_t> block(geometry.blockSize);
  std::size_t from = 0;
  for (uint16_t b = 0; b < geometry.directoryBlocks() + 2; ++b) {
    for (std::size_t filled = 0; filled < block.size();) {
      const std::size_t n = std::min(block.size() - filled, rest - from);
      std::memcpy(block.data() + filled, data + at + from, n);
      filled += n;
      from = (from + n) % rest;
    }
    host.putBlock(0, b, block);
  }
  try {
    exercise(static_cast<uint8_t>((data[0] >> 2) & 0x0F));
  } catch (const zebsh::RecoveryExit&) {
    // Abort from a dialogue ends the command, as at the shell's prompt.
  }
  return 0;
}
