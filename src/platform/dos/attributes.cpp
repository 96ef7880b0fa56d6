// DOS attributes of host files: read-only is the owner's write permission; hidden, system and
// archive live in the extended attribute user.DOSATTRIB (as Samba keeps them, "0x" and hex),
// or for the session where the file system has no extended attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/beneath.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr const char* attributeName = "user.DOSATTRIB";
constexpr uint8_t keptBits = attrHidden | attrSystem | attrArchive;

}  // namespace

uint8_t Platform::Impl::storedAttributes(const std::string& hostPath, const HostInfo& info) {
  char text[32] = {};
  const ssize_t got = getxattr(hostPath.c_str(), attributeName, text, sizeof text - 1);
  if (got > 0) return static_cast<uint8_t>(std::strtoul(text, nullptr, 16) & keptBits);
  const auto kept = sessionAttributes.find({info.device, info.inode});
  if (kept != sessionAttributes.end()) return kept->second;
  // A host file nobody has marked counts as changed since its last backup, as new files do.
  return info.directory ? 0 : attrArchive;
}

namespace {

// The attribute's value: "0x" and the kept bits in hex.
struct AttributeText {
  explicit AttributeText(uint8_t attributes) {
    std::snprintf(text, sizeof text, "0x%x", attributes & keptBits);
  }
  char text[8];
};

}  // namespace

void Platform::Impl::storeAttributes(const std::string& hostPath, uint8_t attributes) {
  const AttributeText value(attributes);
  if (setxattr(hostPath.c_str(), attributeName, value.text, std::strlen(value.text), 0) == 0) return;
  if (const auto info = hostInfo(hostPath))
    sessionAttributes[{info->device, info->inode}] = static_cast<uint8_t>(attributes & keptBits);
}

void Platform::Impl::storeAttributesOf(const SystemFile& file, uint8_t attributes) {
  const AttributeText value(attributes);
  if (fsetxattr(file.fd.get(), attributeName, value.text, std::strlen(value.text), 0) == 0) return;
  sessionAttributes[{file.hostDevice, file.hostInode}] = static_cast<uint8_t>(attributes & keptBits);
}

uint8_t Platform::Impl::dosAttributes(const std::string& hostPath, const HostInfo& info) {
  uint8_t attributes = storedAttributes(hostPath, info);
  if (!info.writable) attributes |= attrReadOnly;
  if (info.directory) attributes |= attrDirectory;
  return attributes;
}

int16_t Platform::fileAttributes(const char* path, uint8_t set, uint16_t attributes) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  if (set > 1) return fail(errorInvalidFunction);
  ResolvedName name;
  const int16_t resolved = p.resolve(path, false, name);
  if (resolved < 0) return resolved;
  if (name.device != DeviceKind::none) return set == 0 ? attrDevice : fail(errorAccessDenied);
  // "." and ".." name their directory as its own name does; the root has no entry to change.
  if (name.dotted && set == 1 && name.directory.empty()) return fail(errorAccessDenied);
  if (!name.hostName && !name.dotted)
    return fail(name.dosName.empty() ? errorPathNotFound : errorFileNotFound);
  // Read or changed, it is the file reached beneath the root, through its descriptor.
  const Drive& drive = p.drives[name.drive];
  const UniqueFd file = openOnDrive(drive, p.drives[drive.servedBy], name.path(), O_PATH);
  struct stat st {};
  if (!file.valid() || fstat(file.get(), &st) != 0) return fail(errorFileNotFound);
  const HostInfo info = hostInfoOf(st);
  const std::string self = descriptorPath(file.get());
  if (set == 0) return p.dosAttributes(self, info);
  const uint16_t allowed = attrReadOnly | keptBits | (info.directory ? attrDirectory : 0);
  if ((attributes & ~allowed) != 0 || drive.readOnly) return fail(errorAccessDenied);
  const mode_t mode =
      (attributes & attrReadOnly) ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
  if ((mode & 07777) != (st.st_mode & 07777) && chmod(self.c_str(), mode & 07777) != 0) {
    return fail(errorAccessDenied);
  }
  // A handle that knew the file archived knows it no more: its close looks again.
  for (SystemFile& open : p.files) {
    if (open.hostDevice == info.device && open.hostInode == info.inode) open.archived = false;
  }
  p.storeAttributes(self, static_cast<uint8_t>(attributes));
  return 0;
}

}  // namespace zebsh::platform
