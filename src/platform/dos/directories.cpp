// Names on DOS drives: make and remove directories, delete and rename files, and the free
// space of a drive.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/beneath.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr std::size_t longestDirectory = 63;

std::size_t dosPathLength(const std::vector<std::string>& components, const std::string& name) {
  std::size_t length = name.size();
  for (const auto& component : components) length += dosNameOfComponent(component).size() + 1;
  return length;
}

}  // namespace

int16_t Platform::makeDirectory(const char* path) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  ResolvedName name;
  const int16_t resolved = p.resolve(path, false, name);
  if (resolved < 0) return resolved;
  if (name.device != DeviceKind::none || name.dosName.empty() || name.hostName)
    return fail(errorAccessDenied);
  if (p.drives[name.drive].readOnly) return fail(errorAccessDenied);
  if (dosPathLength(name.directory, name.dosName) > longestDirectory) return fail(errorPathNotFound);
  const Drive& drive = p.drives[name.drive];
  const UniqueFd parent =
      openOnDrive(drive, p.drives[drive.servedBy], name.directoryPath, O_PATH | O_DIRECTORY);
  if (!parent.valid()) return fail(errorPathNotFound);
  if (mkdirat(parent.get(), lowerCase(name.dosName).c_str(), 0777) != 0) return fail(errorAccessDenied);
  return 0;
}

int16_t Platform::removeDirectory(const char* path) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  ResolvedName name;
  const int16_t resolved = p.resolve(path, false, name);
  if (resolved < 0) return resolved;
  if (name.device != DeviceKind::none) return fail(errorPathNotFound);
  if (!name.dosName.empty() && !name.hostName) return fail(errorPathNotFound);
  std::vector<std::string> target = name.directory;
  if (name.hostName) target.push_back(*name.hostName);
  const Drive& drive = p.drives[name.drive];
  if (target.empty()) return fail(errorAccessDenied);  // the root
  const std::string entry = joinHost(
      p.hostPathOf(drive, std::vector<std::string>(target.begin(), target.end() - 1)), target.back());
  std::string leaf;
  const UniqueFd parent = openParentOnDrive(drive, p.drives[drive.servedBy], entry, leaf);
  struct stat st {};
  if (!parent.valid() || fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(st.st_mode))
    return fail(errorPathNotFound);
  const auto resolvedTarget = realPath(entry);
  if (!resolvedTarget) return fail(errorPathNotFound);
  // No drive's current directory may lie in or below the directory.
  for (const Drive& other : p.drives) {
    if (other.kind != Drive::Kind::dos) continue;
    const std::string current = p.hostPathOf(other, other.current);
    if (!current.empty() && isWithin(*resolvedTarget, current)) return fail(errorCurrentDirectory);
  }
  if (drive.readOnly) return fail(errorAccessDenied);
  // not empty, or the host refuses
  if (unlinkat(parent.get(), leaf.c_str(), AT_REMOVEDIR) != 0) return fail(errorAccessDenied);
  return 0;
}

int16_t Platform::deleteFile(const char* path) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  if (p.fileElsewhere(path) != nullptr) return p.deleteElsewhere(path);
  ResolvedName name;
  const int16_t resolved = p.resolve(path, false, name);
  if (resolved < 0) return resolved;
  if (name.device != DeviceKind::none) return fail(errorAccessDenied);
  if (!name.hostName) return fail(name.dosName.empty() ? errorPathNotFound : errorFileNotFound);
  const Drive& drive = p.drives[name.drive];
  const Drive& serving = p.drives[drive.servedBy];
  // What the entry leads to, and the directory that holds it, both reached beneath the root.
  const UniqueFd parent = openOnDrive(drive, serving, name.directoryPath, O_PATH | O_DIRECTORY);
  const UniqueFd target = openOnDrive(drive, serving, name.path(), O_PATH);
  const auto info = target.valid() ? hostInfo(descriptorPath(target.get())) : std::nullopt;
  if (!parent.valid() || !info) return fail(errorFileNotFound);
  if (info->directory || !info->writable || p.drives[name.drive].readOnly) return fail(errorAccessDenied);
  for (const SystemFile& open : p.files) {
    if (open.references > 0 && open.fd.valid() && open.hostDevice == info->device &&
        open.hostInode == info->inode) {
      return fail(errorSharingViolation);
    }
  }
  // The entry itself goes (a link inside the drive, not what it points at).
  if (unlinkat(parent.get(), name.hostName->c_str(), 0) != 0) return fail(errorAccessDenied);
  return 0;
}

int16_t Platform::renameFile(const char* oldPath, const char* newPath) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  ResolvedName from, to;
  int16_t resolved = p.resolve(oldPath, false, from);
  if (resolved < 0) return resolved;
  resolved = p.resolve(newPath, false, to);
  if (resolved < 0) return resolved;
  if (from.device != DeviceKind::none || to.device != DeviceKind::none) return fail(errorAccessDenied);
  if (from.drive != to.drive) return fail(errorNotSameDevice);
  if (!from.hostName) return fail(from.dosName.empty() ? errorPathNotFound : errorFileNotFound);
  if (to.dosName.empty()) return fail(errorPathNotFound);
  if (p.drives[from.drive].readOnly) return fail(errorAccessDenied);
  const std::string source = from.path();
  const std::string newName = lowerCase(to.dosName);
  const std::string destination = joinHost(to.directoryPath, newName);
  if (to.hostName) {
    // Only a change of case of the same entry may meet an existing name.
    const auto a = realPath(source), b = realPath(to.path());
    if (!a || !b || *a != *b) return fail(errorAccessDenied);
    if (source == destination) return 0;
  }
  if (from.dosName.empty()) return fail(errorPathNotFound);
  if (dosPathLength(to.directory, to.dosName) > 127) return fail(errorPathNotFound);
  // Never replaces what is there: a host entry DOS cannot see keeps its name.
  const Drive& drive = p.drives[from.drive];
  const Drive& serving = p.drives[drive.servedBy];
  const UniqueFd fromParent = openOnDrive(drive, serving, from.directoryPath, O_PATH | O_DIRECTORY);
  const UniqueFd toParent = openOnDrive(drive, serving, to.directoryPath, O_PATH | O_DIRECTORY);
  if (!fromParent.valid() || !toParent.valid()) return fail(errorPathNotFound);
  if (renameat2(fromParent.get(), from.hostName->c_str(), toParent.get(), newName.c_str(),
                RENAME_NOREPLACE) != 0) {
    return fail(errorAccessDenied);
  }
  return 0;
}

host::DiskFreeInfo Platform::diskFree(uint8_t drive) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  host::DiskFreeInfo info;  // invalid drive unless filled
  const uint8_t number = drive == 0 ? p.currentDrive : static_cast<uint8_t>(drive - 1);
  if (!p.validDrive(number) || p.drives[number].kind != Drive::Kind::dos) return info;
  struct statvfs fs {};
  if (statvfs(p.drives[number].root.c_str(), &fs) != 0) return info;
  const uint64_t total = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  const uint64_t available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  // 512-byte sectors in clusters of up to 64: the largest figures DOS programs multiply out in
  // 32 bits without overflow. Larger file systems are clamped, never wrapped.
  constexpr uint64_t sector = 512, maxClusters = 0xFFFF;
  uint64_t perCluster = 1;
  while (total / (perCluster * sector) > maxClusters && perCluster < 64) perCluster *= 2;
  const uint64_t clusterBytes = perCluster * sector;
  // DOS programs print free bytes in a field of ten that follows text without a blank (DIR's
  // "Fil(er)"): the free figure is kept to nine digits, so a blank always stays before it.
  constexpr uint64_t mostFreeBytes = 999'999'999;
  info.sectorsPerCluster = static_cast<uint16_t>(perCluster);
  info.bytesPerSector = static_cast<uint16_t>(sector);
  info.totalClusters = static_cast<uint16_t>(std::min(total / clusterBytes, maxClusters));
  info.freeClusters =
      static_cast<uint16_t>(std::min({available / clusterBytes, maxClusters, mostFreeBytes / clusterBytes}));
  return info;
}

}  // namespace zebsh::platform
