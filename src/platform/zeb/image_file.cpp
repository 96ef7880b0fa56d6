/*
 * Wraps a host file descriptor in a move-only owner and gives it positioned reads and writes, an
 * advisory lock and a snapshot of the file's identity. Both factories return a closed object and
 * fill the error string on failure, so a caller tests isOpen() before doing anything else.
 * Transfers pass their own offset and leave no shared file position behind; they loop over
 * interrupted and partial host calls, so a short read count means the end of the file. Closing the
 * descriptor, explicitly, by assignment or by destruction, ends the object's use of the file.
 */
#include "platform/zeb/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace zebsh::platform {

namespace {

FileIdentity identityOf(const struct stat& status) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(status.st_dev);
  id.inode = static_cast<uint64_t>(status.st_ino);
  id.size = static_cast<uint64_t>(status.st_size);
  id.mtimeSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
  id.mtimeNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
  return id;
}

// Reads errno, so it has to run straight after the failed call, before another call can overwrite
// it.
std::string hostReason() { return std::strerror(errno); }

// The errors that refuse writing but may still allow reading. A missing file (ENOENT) is not among
// them, so open() reports it without a second try.
bool cannotWrite(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

// Follows symbolic links, so the identity is that of the file the path leads to at this moment.
std::optional<FileIdentity> pathIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityOf(status);
}

ImageFile::~ImageFile() { close(); }

// The source is left at -1 and not writable, so its destructor closes nothing and the descriptor
// has one owner.
ImageFile::ImageFile(ImageFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), writable_(std::exchange(other.writable_, false)) {}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  // Without this test a self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    writable_ = std::exchange(other.writable_, false);
  }
  return *this;
}

ImageFile ImageFile::open(const std::string& path, Access access, std::string& error) {
  // Not blocking: a FIFO named as an image must not hang the open.
  int descriptor = -1;
  bool writable = false;
  if (access != Access::readOnly) {
    descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    writable = descriptor >= 0;
    // errno still belongs to the open above. readWrite gives up on any failure,
    // readWriteOrReadOnly only on one that reading would not get round.
    if (descriptor < 0 && (access == Access::readWrite || !cannotWrite(errno))) {
      error = hostReason();
      return {};
    }
  }
  if (descriptor < 0) descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    error = hostReason();
    return {};
  }
  // From here on file owns the descriptor, so the early return below closes it.
  ImageFile file(descriptor, writable);
  // Only a regular file has the size that tells where the written part of a short image ends.
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return {};
  }
  return file;
}

ImageFile ImageFile::createNew(const std::string& path, std::string& error) {
  // O_EXCL makes the existence test and the creation one step, so a file that appears in between
  // is never overwritten. The process's umask narrows the mode 0666.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = hostReason();
    return {};
  }
  return ImageFile(descriptor, true);
}

void ImageFile::close() {
  if (descriptor_ >= 0) ::close(descriptor_);  // also lets go of the lock
  descriptor_ = -1;
  writable_ = false;
}

int64_t ImageFile::readAt(uint64_t offset, uint8_t* buffer, std::size_t count) const {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(descriptor_, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;  // end of file
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t ImageFile::readAt(uint64_t offset, const std::vector<ReadPiece>& pieces) const {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (const ReadPiece& piece : pieces) vectors.push_back({piece.bytes, piece.count});
  std::size_t done = 0;
  // first is the piece being filled. With pieces of 100 and 50 bytes and a read of 120, the first
  // is used up, the second keeps 30 bytes starting 20 further on, and the next call reads at
  // offset + 120.
  for (std::size_t first = 0; first < vectors.size();) {
    const ssize_t got = ::preadv(descriptor_, vectors.data() + first,
                                 static_cast<int>(vectors.size() - first), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;  // end of file
    done += static_cast<std::size_t>(got);
    // A short read leaves the rest of its piece and the pieces after it for the next call.
    for (auto left = static_cast<std::size_t>(got); left > 0 && first < vectors.size();) {
      const std::size_t part = std::min(left, vectors[first].iov_len);
      vectors[first].iov_base = static_cast<uint8_t*>(vectors[first].iov_base) + part;
      vectors[first].iov_len -= part;
      left -= part;
      if (vectors[first].iov_len == 0) ++first;
    }
  }
  return static_cast<int64_t>(done);
}

bool ImageFile::writeAt(uint64_t offset, const uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::pwrite(descriptor_, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure too, otherwise the loop could spin without progress.
    // Bytes written before a failure stay in the file.
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool ImageFile::fill(uint64_t offset, uint64_t count, uint8_t value) {
  constexpr std::size_t chunk = 64 * 1024;
  // One buffer of at most 64 KiB serves every round: 150000 bytes go out as 65536, 65536 and
  // 18928.
  const std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min<uint64_t>(count, chunk)), value);
  for (uint64_t done = 0; done < count;) {
    const std::size_t part = static_cast<std::size_t>(std::min<uint64_t>(count - done, chunk));
    if (!writeAt(offset + done, bytes.data(), part)) return false;
    done += part;
  }
  return true;
}

bool ImageFile::tryLockExclusive(std::string& reason) {
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting for its
  // release.
  while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    reason = errno == EWOULDBLOCK ? "another process has it mounted writable" : hostReason();
    return false;
  }
  return true;
}

// Asks the descriptor, not the path: if the file is renamed or replaced, this still describes the
// opened one, and comparing it with pathIdentity() shows the difference.
std::optional<FileIdentity> ImageFile::identity() const {
  struct stat status {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) return std::nullopt;
  return identityOf(status);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace zebsh::platform
