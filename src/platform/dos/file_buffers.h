// Reads and writes of open host files gathered in memory, so that a program moving a file a
// line at a time costs a few large host calls instead of one per line. Each system file has at
// most one buffer, of reads or of writes; whoever could see the file (another handle on it, any
// other service) has it settled first: pending bytes written, the host position put back where
// the handle's is. Bytes a write accepts are sure of their room on the disk, so a full disk
// shows at the write that did not fit. Bytes read ahead are looked at again before they are
// handed out once a moment has passed since they were read or last found good: a change another
// process made to the file (a batch file edited while it runs) is seen within that moment.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zebsh::platform {

class FileBuffers {
 public:
  // The host file a system file leads to: its descriptor and identity.
  struct Target {
    int systemFile;
    int fd;
    uint64_t device, inode;
  };

  // Writes count bytes at the handle's position: the count accepted (short when the disk is
  // full) or -1 when the host refuses.
  int32_t write(const Target& target, const uint8_t* bytes, uint16_t count);
  // Reads up to count bytes at the handle's position, none at or past readLimit (when not -1):
  // fewer only at the end. The count read or -1.
  int32_t read(const Target& target, uint8_t* bytes, uint16_t count, int64_t readLimit);

  // The handle's position when its buffer stands between it and the host's (bytes read ahead,
  // or writes pending), else -1: the host's position is then the handle's.
  int64_t position(int systemFile) const;
  // The handle's position goes to `to`. True when the bytes read ahead hold it: no host call is
  // needed and they are kept. Otherwise the buffer is settled (pending bytes written, the bytes
  // read ahead dropped) and the caller moves the host position.
  bool moveWithin(int systemFile, int64_t to);

  bool empty() const { return buffers_.empty(); }
  // Settles the buffers of every system file on the host file (device, inode) but `except`.
  void settleOthersOn(uint64_t device, uint64_t inode, int except) {
    // A system file with a buffer of its own, when no two buffers share a file, has no other to
    // settle: the common case of every read and write.
    if (shared_ || !buffered(except)) settleOthersSharing(device, inode, except);
  }
  void settle(int systemFile);
  void settleAll();
  // Settles the buffers of pending writes; bytes read ahead stay.
  void settleWrites();
  // The system file closes: its buffer is settled and goes.
  void drop(int systemFile);

 private:
  enum class Mode : uint8_t { idle, reading, writing };
  // What tells a change of a file's bytes: its size and its times.
  struct Stamp {
    int64_t size = -1, modified = 0, changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Buffer {
    Target target{};
    Mode mode = Mode::idle;
    int64_t at = 0;             // the file offset of bytes[0]
    uint32_t length = 0;        // bytes held: pending writes, or bytes read ahead
    uint32_t consumed = 0;      // of the bytes read ahead, those handed out
    int64_t reservedEnd = 0;    // the disk space to this offset is the pending writes' own
    int64_t reservedSpan = 0;   // the room the last reservation took
    bool reserveFails = false;  // the host cannot reserve space: every write goes straight on
    // The last call was a small one of this file, and nothing came between: gathering starts
    // with the second, so that a file read or written in one call costs no more than before.
    bool streak = false;
    // The file as it stood just before the bytes read ahead were read, and when that was last
    // found so (steady clock, nanoseconds).
    Stamp stamp;
    int64_t stampTakenAt = 0;
    std::unique_ptr<uint8_t[]> bytes;
  };
  static Stamp stampOf(int fd);
  // The bytes read ahead still are the file's; when they may not be, they are dropped.
  void keepFresh(Buffer& buffer);

  bool buffered(int systemFile) const {
    return systemFile >= 0 && static_cast<std::size_t>(systemFile) < slots_.size() && slots_[systemFile] >= 0;
  }
  void settleOthersSharing(uint64_t device, uint64_t inode, int except);
  Buffer& bufferOf(const Target& target);
  // The buffer of a system file, or null.
  Buffer* find(int systemFile);
  const Buffer* find(int systemFile) const;
  // The buffers were added to or taken from: where each is, and whether two share a file.
  void indexBuffers();
  // The pending writes to the file, the buffer then empty; false when they did not all fit.
  bool writePending(Buffer& buffer);
  // Pending bytes to the file, or the host position back to the handle's; false when pending
  // bytes did not all reach the file.
  bool settle(Buffer& buffer);
  // Room on the disk for the pending writes up to end.
  bool reserve(Buffer& buffer, int64_t end);

  std::vector<Buffer> buffers_;
  std::vector<int> slots_;  // by system file: its buffer's place in buffers_, or -1
  bool shared_ = false;     // two buffers are of one host file
};

}  // namespace zebsh::platform
