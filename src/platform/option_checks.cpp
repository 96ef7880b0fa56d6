#include "platform/option_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/host_directory.h"
#include "platform/zeb/image_file.h"

namespace zebsh::platform {

std::string checkHostDirectory(const std::string& directory) {
  makeDirectories(directory);
  // Only making a file shows it: some file systems (/proc) refuse files even to root. An
  // unnamed file shows it without writing the directory (and leaves nothing to remove); where
  // the file system makes none, a named one is made and removed.
  int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    const std::string probe = directory + "/.zebsh-probe-" + std::to_string(getpid());
    fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::unlink(probe.c_str());
  }
  if (fd < 0) return "--host-dir " + directory + " cannot hold files: " + std::strerror(errno);
  ::close(fd);
  return {};
}

std::string checkOutputFile(const std::string& option, const std::string& path) {
  // Non-blocking: a named pipe without a reader must not hold up the start.
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return {};
  }
  if (errno == EEXIST) fd = ::open(path.c_str(), flags);
  if (fd >= 0 || errno == ENXIO) {
    if (fd >= 0) ::close(fd);
    return {};
  }
  return option + " " + path + " cannot be opened for writing: " + std::strerror(errno);
}

std::string checkImagesWritableOnce(const std::vector<ZebDriveSpec>& drives) {
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const auto first = pathIdentity(drives[i].options.imagePath);
    if (drives[i].options.readOnly || !first) continue;
    for (std::size_t j = i + 1; j < drives.size(); ++j) {
      const auto second = pathIdentity(drives[j].options.imagePath);
      if (drives[j].options.readOnly || !second || !first->sameFile(*second)) continue;
      return "ZEB image " + drives[j].options.imagePath + " is given writable for both " + drives[i].letter +
             ": and " + drives[j].letter + ": (give ,ro to one of them)";
    }
  }
  return {};
}

}  // namespace zebsh::platform
