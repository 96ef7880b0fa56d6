// Files with generated names (5Ah) on drives that cannot hold them: a ZEB drive, whose files the
// host does not serve, and a read-only DOS drive. The shell makes its pipe files there, in the
// root of the current drive, so such a file lives in a host directory instead: the process's own
// directory under "pipes" in the host directory of the queues, which processes sharing that host
// directory share; without a shared one, the process's own host directory, made for its first
// such file. It keeps the DOS name it was given, and opening or deleting that name reaches it;
// it is removed at the latest when the process ends, and the process's directory with the last
// of them (or, when the process was killed, by the next start).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string Platform::Impl::pipeDirectory() const {
  const std::string base = config.queueDirectory.empty() ? defaultQueueDirectory() : config.queueDirectory;
  // A process's own host directory holds nothing but its pipe files: it is their directory.
  return config.queueDirectoryPrivate ? base : base + "/pipes";
}

bool Platform::Impl::holdPipeFiles() {
  if (!pipeFiles.made()) {
    makeDirectories(pipeDirectory());
    pipeFiles = ProcessDirectory::make(pipeDirectory());
  }
  return pipeFiles.made();
}

bool Platform::Impl::drivePlacesFilesElsewhere(uint8_t drive) const {
  return validDrive(drive) && (drives[drive].kind == Drive::Kind::zeb || drives[drive].readOnly);
}

// "X:\DIR\NAME" in upper case with backslashes, whatever separators and case the path had;
// empty for a path without a valid drive.
std::string Platform::Impl::placedElsewhereKey(const char* path) const {
  uint8_t drive = 0;
  std::string rest;
  if (splitDrive(path, drive, rest) < 0) return {};
  std::size_t start = 0;
  while (start < rest.size() && isSeparator(rest[start])) ++start;
  std::string key = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  for (char c : upperCase(rest.substr(start))) key += c == '/' ? '\\' : c;
  return key;
}

const std::string* Platform::Impl::fileElsewhere(const char* path) const {
  if (placedElsewhere.empty()) return nullptr;
  const auto found = placedElsewhere.find(placedElsewhereKey(path));
  return found == placedElsewhere.end() ? nullptr : &found->second;
}

int16_t Platform::Impl::openElsewhere(const std::string& hostPath, uint8_t access) {
  if (!roomForFile()) return fail(errorTooManyOpenFiles);
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  UniqueFd fd(::open(hostPath.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
  struct stat opened {};
  if (!fd.valid()) return fail(errno == ENOENT ? errorFileNotFound : errorAccessDenied);
  if (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return fail(errorAccessDenied);
  const int slot = freeSystemFile();
  SystemFile& file = files[slot];
  file.fd = std::move(fd);
  file.access = access;
  file.hostDevice = opened.st_dev;
  file.hostInode = opened.st_ino;
  file.openedModified = opened.st_mtim.tv_sec;
  file.hostPath = hostPath;
  const int16_t handle = allocateHandle(slot);
  if (handle < 0) file = SystemFile{};
  return handle;
}

int16_t Platform::Impl::createElsewhere(const std::string& dosPath, uint16_t attributes) {
  if (attributes & (attrLabel | attrDirectory)) return fail(errorAccessDenied);
  if (!roomForFile()) return fail(errorTooManyOpenFiles);
  if (!holdPipeFiles()) return fail(errorAccessDenied);
  const std::string key = placedElsewhereKey(dosPath.c_str());
  const std::string hostPath = joinHost(pipeFiles.path(), lowerCase(key.substr(key.find_last_of('\\') + 1)));
  UniqueFd made(::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!made.valid()) {
    const int error = errno;
    if (placedElsewhere.empty()) pipeFiles.remove();
    return fail(error == EEXIST ? errorFileExists : errorAccessDenied);
  }
  made.reset();
  const int16_t handle = openElsewhere(hostPath, 2);
  if (handle < 0) {
    unlink(hostPath.c_str());
    if (placedElsewhere.empty()) pipeFiles.remove();
    return handle;
  }
  storeAttributes(hostPath, static_cast<uint8_t>((attributes & (attrHidden | attrSystem)) | attrArchive));
  placedElsewhere[key] = hostPath;
  return handle;
}

int16_t Platform::Impl::deleteElsewhere(const char* path) {
  const auto found = placedElsewhere.find(placedElsewhereKey(path));
  if (found == placedElsewhere.end()) return fail(errorFileNotFound);
  struct stat st {};
  if (lstat(found->second.c_str(), &st) == 0 && isOpen(st.st_dev, st.st_ino, false))
    return fail(errorSharingViolation);
  unlink(found->second.c_str());
  placedElsewhere.erase(found);
  if (placedElsewhere.empty()) pipeFiles.remove();
  return 0;
}

void Platform::Impl::removeFilesElsewhere() {
  placedElsewhere.clear();
  pipeFiles.remove();
}

}  // namespace zebsh::platform
