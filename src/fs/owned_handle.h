// A file handle closed when its owner goes, however the command ends (a pause answered with
// Ctrl-C, an Abort in a dialogue), unless it is handed on: a ZEB drive has room for one file
// being read and one being written, so none may be left open by an abandoned command. The
// close is clean-up: a ZEB file being written that its owner did not close is left to the next
// turn's clean-up, as an abandoned one.
#pragma once

#include <utility>

#include "fs/file_access.h"
#include "shell/recovery.h"

namespace zebsh {

class OwnedHandle {
 public:
  explicit OwnedHandle(FileHandle handle) : handle_(handle) {}
  ~OwnedHandle() {
    const CleanUpScope cleanUp;
    if (handle_ >= 0) fileClose(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  FileHandle get() const { return handle_; }
  FileHandle release() { return std::exchange(handle_, -1); }
  ErrorCode close() { return fileClose(release()); }

 private:
  FileHandle handle_;
};

}  // namespace zebsh
