#include "platform/dos/file_buffers.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/base/unique_fd.h"

namespace zebsh::platform {
namespace {

constexpr uint32_t capacity = 64 * 1024;
constexpr int64_t reservedMost = 1024 * 1024;
// Calls this large gain nothing from gathering: they go straight to the host (after whatever is
// pending), sparing a copy.
constexpr uint16_t straightThrough = 16 * 1024;

ssize_t readOnce(int fd, uint8_t* bytes, std::size_t count) {
  ssize_t got;
  do {
    got = ::read(fd, bytes, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

// How long bytes read ahead are handed out without a look at the file: far shorter than any
// human edit, and long enough that a file read through costs a look only now and then.
constexpr int64_t freshFor = 1'000'000;  // ns

int64_t steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The largest file the host lets this process write (a limit is a full disk to the program).
int64_t fileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT64_MAX;
  return static_cast<int64_t>(limit.rlim_cur);
}

}  // namespace

FileBuffers::Buffer& FileBuffers::bufferOf(const Target& target) {
  if (Buffer* buffer = find(target.systemFile)) return *buffer;
  buffers_.emplace_back().target = target;
  indexBuffers();
  return buffers_.back();
}

FileBuffers::Buffer* FileBuffers::find(int systemFile) {
  return const_cast<Buffer*>(static_cast<const FileBuffers*>(this)->find(systemFile));
}

const FileBuffers::Buffer* FileBuffers::find(int systemFile) const {
  if (!buffered(systemFile)) return nullptr;
  return &buffers_[static_cast<std::size_t>(slots_[static_cast<std::size_t>(systemFile)])];
}

void FileBuffers::indexBuffers() {
  slots_.clear();
  shared_ = false;
  for (std::size_t at = 0; at < buffers_.size(); ++at) {
    const Target& target = buffers_[at].target;
    const auto slot = static_cast<std::size_t>(target.systemFile);
    if (slot >= slots_.size()) slots_.resize(slot + 1, -1);
    slots_[slot] = static_cast<int>(at);
    for (std::size_t other = 0; other < at; ++other) {
      const Target& seen = buffers_[other].target;
      shared_ = shared_ || (seen.device == target.device && seen.inode == target.inode);
    }
  }
}

bool FileBuffers::reserve(Buffer& buffer, int64_t end) {
  const int64_t limit = fileSizeLimit();
  if (buffer.reserveFails || end > limit) return false;
  // A buffer's worth at first, then twice as much as the last time, up to reservedMost: one
  // reservation serves many writes, and a file written at length costs a few, which the file
  // system serves cheaper in large pieces. The room is taken without moving the file's end,
  // which stays where the writes put it.
  const int64_t from = std::max(buffer.reservedEnd, buffer.at);
  buffer.reservedSpan = std::clamp<int64_t>(buffer.reservedSpan * 2, capacity, reservedMost);
  const int64_t ahead = std::min<int64_t>(std::max<int64_t>(end, from + buffer.reservedSpan), limit);
  for (const int64_t to : {ahead, end}) {
    if (fallocate(buffer.target.fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0) {
      buffer.reservedEnd = to;
      return true;
    }
    if (errno != ENOSPC) break;
  }
  if (errno != ENOSPC) buffer.reserveFails = true;
  return false;
}

bool FileBuffers::writePending(Buffer& buffer) {
  const bool whole = writeAll(buffer.target.fd, buffer.bytes.get(), buffer.length) == buffer.length;
  buffer.at += buffer.length;
  buffer.length = 0;
  return whole;
}

bool FileBuffers::settle(Buffer& buffer) {
  bool whole = true;
  const int fd = buffer.target.fd;
  if (buffer.mode == Mode::writing) {
    whole = writePending(buffer);
    const int64_t end = buffer.at;
    // Room reserved past the file's end and not used is given back.
    struct stat st {};
    if (buffer.reservedEnd > end && fstat(fd, &st) == 0 && buffer.reservedEnd > st.st_size) {
      const int64_t from = std::max<int64_t>(end, st.st_size);
      fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, buffer.reservedEnd - from);
    }
  } else if (buffer.mode == Mode::reading && buffer.consumed < buffer.length) {
    lseek(fd, buffer.at + buffer.consumed, SEEK_SET);
  }
  buffer.mode = Mode::idle;
  buffer.streak = false;
  buffer.length = buffer.consumed = 0;
  buffer.reservedEnd = buffer.reservedSpan = 0;
  return whole;
}

int32_t FileBuffers::write(const Target& target, const uint8_t* bytes, uint16_t count) {
  Buffer& buffer = bufferOf(target);
  if (buffer.mode == Mode::reading) settle(buffer);
  if (buffer.mode == Mode::writing && buffer.length + count > capacity && !writePending(buffer)) {
    settle(buffer);
    return 0;
  }
  if (buffer.mode == Mode::idle) {
    if (count >= straightThrough || buffer.reserveFails || !buffer.streak) {
      buffer.streak = count < straightThrough;
      return static_cast<int32_t>(writeAll(target.fd, bytes, count));
    }
    const off_t at = lseek(target.fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    buffer.mode = Mode::writing;
    buffer.at = at;
    if (!buffer.bytes) buffer.bytes = std::make_unique<uint8_t[]>(capacity);
  }
  const int64_t end = buffer.at + buffer.length + count;
  if (end > buffer.reservedEnd && !reserve(buffer, end)) {
    // No room sure for it: what is pending goes now, and this write straight after it, so that
    // the host's short count is the caller's.
    if (!settle(buffer)) return 0;
    return static_cast<int32_t>(writeAll(target.fd, bytes, count));
  }
  std::memcpy(buffer.bytes.get() + buffer.length, bytes, count);
  buffer.length += count;
  return count;
}

FileBuffers::Stamp FileBuffers::stampOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return {st.st_size, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1'000'000'000 + st.st_ctim.tv_nsec};
}

void FileBuffers::keepFresh(Buffer& buffer) {
  const int64_t now = steadyNow();
  if (now - buffer.stampTakenAt < freshFor) return;
  const Stamp stamp = stampOf(buffer.target.fd);
  if (stamp.size >= 0 && stamp == buffer.stamp) {
    buffer.stampTakenAt = now;
    return;
  }
  settle(buffer);
}

int32_t FileBuffers::read(const Target& target, uint8_t* bytes, uint16_t count, int64_t readLimit) {
  Buffer& buffer = bufferOf(target);
  if (buffer.mode == Mode::writing) settle(buffer);
  if (buffer.mode == Mode::reading && buffer.length > 0) keepFresh(buffer);
  if (buffer.mode == Mode::idle && (count >= straightThrough || !buffer.streak)) {
    buffer.streak = count < straightThrough;
    if (readLimit >= 0) {
      const off_t at = lseek(target.fd, 0, SEEK_CUR);
      if (at < 0) return -1;
      count = static_cast<uint16_t>(std::clamp<int64_t>(readLimit - at, 0, count));
    }
    return count == 0 ? 0 : static_cast<int32_t>(readOnce(target.fd, bytes, count));
  }
  if (buffer.mode == Mode::idle) {
    const off_t at = lseek(target.fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    buffer.mode = Mode::reading;
    buffer.at = at;
    if (!buffer.bytes) buffer.bytes = std::make_unique<uint8_t[]>(capacity);
  }
  uint16_t given = 0;
  while (given < count) {
    if (buffer.consumed == buffer.length) {
      // At the end nothing is read over the bytes held: a seek back into them still finds them.
      const int64_t next = buffer.at + buffer.length;
      int64_t wanted = capacity;
      if (readLimit >= 0) wanted = std::min<int64_t>(wanted, readLimit - next);
      if (wanted <= 0) break;
      // Taken before the read: a change after it is then seen at the next look, never missed.
      buffer.stamp = stampOf(target.fd);
      buffer.stampTakenAt = steadyNow();
      const ssize_t got = readOnce(target.fd, buffer.bytes.get(), static_cast<std::size_t>(wanted));
      if (got < 0) return given > 0 ? given : -1;
      if (got == 0) break;
      buffer.at = next;
      buffer.length = static_cast<uint32_t>(got);
      buffer.consumed = 0;
    }
    const auto part =
        static_cast<uint16_t>(std::min<uint32_t>(count - given, buffer.length - buffer.consumed));
    std::memcpy(bytes + given, buffer.bytes.get() + buffer.consumed, part);
    buffer.consumed += part;
    given = static_cast<uint16_t>(given + part);
  }
  return given;
}

int64_t FileBuffers::position(int systemFile) const {
  const Buffer* buffer = find(systemFile);
  if (buffer == nullptr || buffer->mode == Mode::idle) return -1;
  return buffer->at + (buffer->mode == Mode::reading ? buffer->consumed : buffer->length);
}

bool FileBuffers::moveWithin(int systemFile, int64_t to) {
  Buffer* buffer = find(systemFile);
  if (buffer == nullptr) return false;
  if (buffer->mode == Mode::reading && to >= buffer->at && to <= buffer->at + buffer->length) {
    buffer->consumed = static_cast<uint32_t>(to - buffer->at);
    return true;
  }
  if (buffer->mode == Mode::reading) {
    // The host position is about to be set: putting it back first would be a wasted call.
    buffer->mode = Mode::idle;
    buffer->length = buffer->consumed = 0;
  } else if (buffer->mode == Mode::writing) {
    settle(*buffer);
  }
  return false;
}

void FileBuffers::settleOthersSharing(uint64_t device, uint64_t inode, int except) {
  for (Buffer& buffer : buffers_) {
    if (buffer.target.systemFile != except && buffer.target.device == device && buffer.target.inode == inode)
      settle(buffer);
  }
}

void FileBuffers::settle(int systemFile) {
  if (Buffer* buffer = find(systemFile)) settle(*buffer);
}

void FileBuffers::settleAll() {
  for (Buffer& buffer : buffers_) settle(buffer);
}

void FileBuffers::settleWrites() {
  for (Buffer& buffer : buffers_) {
    if (buffer.mode == Mode::writing) settle(buffer);
  }
}

void FileBuffers::drop(int systemFile) {
  Buffer* buffer = find(systemFile);
  if (buffer == nullptr) return;
  settle(*buffer);
  buffers_.erase(buffers_.begin() + (buffer - buffers_.data()));
  indexBuffers();
}

}  // namespace zebsh::platform
