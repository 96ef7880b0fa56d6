// libFuzzer target for the ZEB file system on damaged media: the input becomes the directory
// (and the first data blocks) of an image in an in-memory host, optionally with damaged drive
// parameters, and the layer then searches it for every user, sizes and reads every file it
// finds, counts the free space, and writes, renames and deletes a file on it. Nothing may
// crash, hang or touch memory outside its buffers; device errors are answered with Ignore.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/file_access.h"
#include "host/native_services.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace {

using zebsh::testing::FakeGeometry;
using zebsh::testing::FakeHost;

// Reads what the layer offers, at most a bounded amount (a damaged size may be huge).
void readFile(const char* path) {
  const zebsh::FileHandle h = zebsh::fileOpen(path, 0);
  if (h < 0) return;
  static uint8_t buffer[4096];
  for (int i = 0; i < 64 && zebsh::fileRead(h, buffer, sizeof buffer) > 0; ++i) {
  }
  zebsh::fileSeek(h, -5, 2);
  zebsh::fileRead(h, buffer, 100);
  zebsh::fileClose(h);
}

void exercise(uint8_t otherUser) {
  for (uint8_t user : {uint8_t{0}, otherUser}) {
    zebsh::shell.currentUser = user;
    for (uint16_t attributes : {0, 0x04, 0x08}) {
      zebsh::SearchRecord record;
      int found = 0;
      for (int16_t r = zebsh::findFirst("A:*.*", attributes, record); r == 0 && found < 64;
           r = zebsh::findNext(record), ++found) {
        if (attributes == 0x04 && found < 8) readFile((std::string("A:") + record.name()).c_str());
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
  static const FakeGeometry formats[] = {zebsh::testing::sssd8Format(), zebsh::testing::hd4mFormat(),
                                         zebsh::testing::dd5Format(),
                                         FakeGeometry{512, 4, 301, 0, 2048, 64, 0}};
  FakeHost host;
  const FakeGeometry& geometry = formats[data[0] % 4];
  host.addZebDrive(0, geometry);
  std::size_t at = 1;
  // Bit 7 of the first byte: the next bytes damage the drive parameters.
  if ((data[0] & 0x80) != 0) {
    for (uint16_t offset = 0; offset < zebsh::host::driveParametersSize && at < size; ++offset) {
      host.patchParameters(0, offset, data[at++]);
    }
  }
  // The rest is laid over the directory and the blocks after it, wrapping round to fill them.
  const uint16_t blocks = static_cast<uint16_t>(geometry.directoryBlocks() + 2);
  const std::size_t rest = size - at;
  if (rest == 0) return 0;
  for (uint16_t b = 0; b < blocks; ++b) {
    std::vector<uint8_t> block(geometry.blockSize);
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = data[at + (static_cast<std::size_t>(b) * block.size() + i) % rest];
    }
    host.putBlock(0, b, block);
  }
  host.keys.assign(300, 'i');
  try {
    exercise(static_cast<uint8_t>((data[0] >> 2) & 0x0F));
  } catch (const zebsh::RecoveryExit&) {
    // Abort from a dialogue ends the command, as at the shell's prompt.
  }
  return 0;
}
