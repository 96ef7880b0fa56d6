// DOS attributes of host files: read-only is the owner's write permission; hidden, system and
// archive live in the extended attribute user.DOSATTRIB (as Samba keeps them, "0x" and hex),
// or for the session where the file system has no extended attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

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

uint8_t Platform::Impl::storedAttributes(const AttributePlace& place, const HostInfo& info) {
  char text[32] = {};
  const ssize_t got = readAttribute(place, attributeName, text, sizeof text - 1);
  if (got > 0) return static_cast<uint8_t>(std::strtoul(text, nullptr, 16) & keptBits);
  const auto kept = sessionAttributes.find({info.device, info.inode});
  if (kept != sessionAttributes.end()) return kept->second;
  // A host file nobody has marked counts as changed since its last backup, as new files do.
  return info.directory ? 0 : attrArchive;
}

namespace {

// The attribute's value: "0x" and the kept bits in lower-case hex, without leading zeros.
struct AttributeText {
  explicit AttributeText(uint8_t attributes) {
    static constexpr char digits[] = "0123456789abcdef";
    const unsigned bits = attributes & keptBits;
    char* at = text + 2;
    if (bits > 0xF) *at++ = digits[bits >> 4];
    *at++ = digits[bits & 0xF];
    *at = 0;
  }
  char text[8] = {'0', 'x'};
};

}  // namespace

void Platform::Impl::storeAttributes(const AttributePlace& place, uint8_t attributes) {
  const AttributeText value(attributes);
  if (writeAttribute(place, attributeName, value.text, std::strlen(value.text)) == 0) return;
  if (const auto info = hostInfoAt(place))
    sessionAttributes[{info->device, info->inode}] = static_cast<uint8_t>(attributes & keptBits);
}

void Platform::Impl::storeAttributesOf(const SystemFile& file, uint8_t attributes) {
  const AttributeText value(attributes);
  if (fsetxattr(file.fd.get(), attributeName, value.text, std::strlen(value.text), 0) == 0) return;
  sessionAttributes[{file.hostDevice, file.hostInode}] = static_cast<uint8_t>(attributes & keptBits);
}

namespace {

// The mode that gives a file DOS's read-only state: no one may write, or its owner may.
mode_t modeOfReadOnly(mode_t mode, bool readOnly) {
  return readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
}

}  // namespace

void Platform::Impl::attributesGiven(uint64_t device, uint64_t inode, mode_t mode) {
  // A handle that knew the file archived knows it no more: its close looks again.
  for (SystemFile& open : files) {
    if (open.hostDevice != device || open.hostInode != inode) continue;
    open.archived = false;
    if (open.hostMode != 0) open.hostMode = mode;
  }
}

void Platform::Impl::giveAttributes(SystemFile& file, uint8_t attributes) {
  mode_t mode = file.hostMode;
  struct stat st {};
  if (mode == 0) {
    if (fstat(file.fd.get(), &st) != 0) return;
    mode = st.st_mode;
  }
  const mode_t wanted = modeOfReadOnly(mode, (attributes & attrReadOnly) != 0);
  if ((wanted & 07777) != (mode & 07777) && fchmod(file.fd.get(), wanted & 07777) != 0) return;
  attributesGiven(file.hostDevice, file.hostInode, wanted);
  file.hostMode = wanted;
  storeAttributesOf(file, attributes);
}

uint8_t Platform::Impl::dosAttributes(const AttributePlace& place, const HostInfo& info) {
  uint8_t attributes = storedAttributes(place, info);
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
  // Read or changed, it is the file reached beneath the root: an entry of the root itself through
  // the root's descriptor (a link there is followed beneath the root instead), any other through
  // its own descriptor.
  const Drive& drive = p.drives[name.drive];
  const Drive& serving = p.drives[drive.servedBy];
  const int root = name.hostName && !name.dotted ? rootDescriptorOf(drive, serving, name.directoryPath) : -1;
  struct stat st {};
  UniqueFd file;
  std::optional<AttributePlace> place;
  if (root >= 0 && fstatat(root, name.hostName->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISLNK(st.st_mode)) {
    place.emplace(root, *name.hostName);
  } else {
    file = openOnDrive(drive, serving, name.path(), O_PATH);
    if (!file.valid() || fstat(file.get(), &st) != 0) return fail(errorFileNotFound);
    place.emplace(descriptorPath(file.get()));
  }
  const HostInfo info = hostInfoOf(st);
  if (set == 0) return p.dosAttributes(*place, info);
  const uint16_t allowed = settableFileAttributes | (info.directory ? attrDirectory : 0);
  if ((attributes & ~allowed) != 0 || drive.readOnly) return fail(errorAccessDenied);
  const mode_t mode = modeOfReadOnly(st.st_mode, (attributes & attrReadOnly) != 0);
  const auto changeMode = [&] {
    return place->directory == AT_FDCWD
               ? chmod(place->name.c_str(), mode & 07777)
               : fchmodat(place->directory, place->name.c_str(), mode & 07777, AT_SYMLINK_NOFOLLOW);
  };
  if ((mode & 07777) != (st.st_mode & 07777) && changeMode() != 0) return fail(errorAccessDenied);
  p.attributesGiven(info.device, info.inode, mode);
  p.storeAttributes(*place, static_cast<uint8_t>(attributes));
  return 0;
}

}  // namespace zebsh::platform
