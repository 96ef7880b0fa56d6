// The image file on the Linux host: an owned descriptor with positioned reads and writes, the
// writer's lock, and the identity that tells whether the file was changed or replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zebsh::platform {

// What identifies one state of a file: which file it is, and its size and modification time.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;

  bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileIdentity&) const = default;
};

// Where a piece of a gathered read goes.
struct ReadPiece {
  uint8_t* bytes = nullptr;
  std::size_t count = 0;
};

// The identity of the file at path now, or nothing when there is none.
std::optional<FileIdentity> pathIdentity(const std::string& path);

class ImageFile {
 public:
  enum class Access { readOnly, readWrite, readWriteOrReadOnly };

  ImageFile() = default;
  ~ImageFile();
  ImageFile(ImageFile&& other) noexcept;
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // readWriteOrReadOnly falls back to reading when the file may not be written. On failure the
  // result is closed and error holds the host's reason.
  static ImageFile open(const std::string& path, Access access, std::string& error);
  // A new file, refused when the path exists.
  static ImageFile createNew(const std::string& path, std::string& error);

  bool isOpen() const { return descriptor_ >= 0; }
  bool writable() const { return writable_; }
  void close();

  // Reads up to count bytes at offset: the number read (fewer at the end of the file), or -1 on
  // a host error.
  int64_t readAt(uint64_t offset, uint8_t* buffer, std::size_t count) const;
  // The same into several buffers in turn, with one host call where the host allows.
  int64_t readAt(uint64_t offset, const std::vector<ReadPiece>& pieces) const;
  bool writeAt(uint64_t offset, const uint8_t* buffer, std::size_t count);
  // Writes count bytes of one value from offset on.
  bool fill(uint64_t offset, uint64_t count, uint8_t value);
  // Takes the exclusive advisory lock without waiting. False when it cannot, with the reason
  // (another open file holds it, or the host cannot lock this file).
  bool tryLockExclusive(std::string& reason);
  std::optional<FileIdentity> identity() const;

 private:
  explicit ImageFile(int descriptor, bool writable) : descriptor_(descriptor), writable_(writable) {}
  int descriptor_ = -1;
  bool writable_ = false;
};

// Removes a file this program created; false when it could not.
bool removeFile(const std::string& path);

}  // namespace zebsh::platform
