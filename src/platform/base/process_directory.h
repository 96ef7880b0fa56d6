// A directory that belongs to one running process, beside those of others under one parent. Its
// name carries the process number, and the process holds a lock on the directory itself for as
// long as it lives; the kernel drops that lock when its holder dies, however it dies. So a
// directory under the parent that nobody holds was left by a process that is gone, and the next
// one to start removes it; a live process's directory is never touched.
#pragma once

#include <string>

#include "platform/base/unique_fd.h"

namespace zebsh::platform {

class ProcessDirectory {
 public:
  ProcessDirectory() = default;
  // Removes the directory and all it holds.
  ~ProcessDirectory() { remove(); }
  ProcessDirectory(ProcessDirectory&& other) noexcept;
  ProcessDirectory& operator=(ProcessDirectory&& other) noexcept;
  ProcessDirectory(const ProcessDirectory&) = delete;
  ProcessDirectory& operator=(const ProcessDirectory&) = delete;

  // Clears the abandoned directories under parent (made when missing; it must be a directory of
  // this user's own), then makes and holds one for this process. Not made() on failure. The
  // first call sets up the exit signals (below).
  static ProcessDirectory make(const std::string& parent);

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  void remove() noexcept;

 private:
  std::string path_;
  UniqueFd lock_;
  int slot_ = -1;  // where the exit signals find the path
};

// Removes what the parent holds of processes that are gone: only names such a directory has.
// Costs one look at the parent when it holds no directory at all.
void clearAbandonedDirectories(const std::string& parent);

// From now on a signal that ends the process (hang-up, termination, quit, a broken pipe, an
// abort...) first removes every process directory still made, then ends it as that signal would
// have. A signal the process was started with ignored stays ignored. Done once; nothing else in
// the process may handle these signals.
void removeProcessDirectoriesOnExitSignals();

}  // namespace zebsh::platform
