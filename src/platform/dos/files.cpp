// Handles and the system file table: open, create, close, read, write, seek, duplicate, device
// information and the date and time of open files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/beneath.h"
#include "platform/dos/canonical_paths.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr uint8_t noFile = 0xFF;
constexpr int firstReservedDevices = 3;  // system files 0 to 2: AUX, CON and PRN from the start

bool readsAllowed(uint8_t access) { return access == 0 || access == 2; }
bool writesAllowed(uint8_t access) { return access == 1 || access == 2; }

// Whether an open with sharing mode `sharing` lets another open with `access` go ahead.
// Compatibility mode counts as deny-none: the opens it meets are all this process's own.
bool denies(uint8_t sharing, uint8_t access) {
  switch (sharing) {
    case 1:
      return true;
    case 2:
      return writesAllowed(access);
    case 3:
      return readsAllowed(access);
    default:
      return false;
  }
}

// O_NONBLOCK: should the entry have turned into a pipe since it was checked, the open does not
// wait for a writer (the file is checked again once open).
int hostFlags(uint8_t access) {
  const int base = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  return base | (access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR);
}

}  // namespace

int Platform::Impl::systemFileOf(uint16_t handle) const {
  if (handle >= handleTableSize) return -1;
  const uint8_t entry = memory.at(programSegmentNumber)[pspHandleTable + handle];
  if (entry == noFile || entry >= files.size()) return -1;
  const SystemFile& file = files[entry];
  if (file.device == DeviceKind::none && !file.fd.valid()) return -1;
  return entry;
}

int Platform::Impl::freeSystemFile() const {
  for (std::size_t i = firstReservedDevices; i < files.size(); ++i) {
    if (files[i].references == 0 && files[i].device == DeviceKind::none && !files[i].fd.valid()) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int Platform::Impl::freeHandle() const {
  const uint8_t* table = memory.at(programSegmentNumber) + pspHandleTable;
  for (uint8_t h = 0; h < handleTableSize; ++h) {
    if (table[h] == noFile) return h;
  }
  return -1;
}

bool Platform::Impl::roomForFile() const { return freeHandle() >= 0 && freeSystemFile() >= 0; }

int16_t Platform::Impl::allocateHandle(int systemFile) {
  const int h = freeHandle();
  if (h < 0) return fail(errorTooManyOpenFiles);
  memory.at(programSegmentNumber)[pspHandleTable + h] = static_cast<uint8_t>(systemFile);
  ++files[systemFile].references;
  return static_cast<int16_t>(h);
}

void Platform::Impl::release(int systemFile) {
  SystemFile& file = files[systemFile];
  if (file.references > 0) --file.references;
  if (file.references > 0 || systemFile < firstReservedDevices) return;
  fileBuffers.drop(systemFile);
  if (file.fd.valid() && (file.written || file.stamp)) {
    // Files written get the DOS clock's time, unless a program set a time of its own.
    const host::FileStamp stamp = file.stamp ? *file.stamp : stampNow();
    const timespec times[2] = {{0, UTIME_OMIT}, {hostTimeOfStamp(stamp), 0}};
    futimens(file.fd.get(), times);
  }
  if (file.fd.valid() && file.attributesAtClose) {
    // Given by the close, they take the place of the archive bit the writes would have set.
    giveAttributes(file, *file.attributesAtClose);
  } else if (file.fd.valid() && file.written && !file.archived) {
    // The archive bit is set only when it is not set already (a file made or cut by this open
    // has it from the create). Through the descriptor: the file's names may lead elsewhere by now.
    const std::string self = descriptorPath(file.fd.get());
    HostInfo info;
    info.regular = true;
    info.device = file.hostDevice;
    info.inode = file.hostInode;
    const uint8_t stored = storedAttributes(self, info);
    if ((stored & attrArchive) == 0) storeAttributes(self, static_cast<uint8_t>(stored | attrArchive));
  }
  file = SystemFile{};
}

int16_t Platform::Impl::sharingAllows(uint64_t device, uint64_t inode, uint8_t access,
                                      uint8_t sharing) const {
  for (const SystemFile& open : files) {
    if (open.references == 0 || !open.fd.valid() || open.hostDevice != device || open.hostInode != inode)
      continue;
    if (denies(open.sharing, access) || denies(sharing, open.access)) return fail(errorSharingViolation);
  }
  return 0;
}

bool Platform::Impl::isOpen(uint64_t device, uint64_t inode, bool forWriting) const {
  return std::any_of(files.begin(), files.end(), [&](const SystemFile& open) {
    return open.references != 0 && open.fd.valid() && open.hostDevice == device && open.hostInode == inode &&
           (!forWriting || writesAllowed(open.access));
  });
}

int16_t Platform::Impl::openDevice(DeviceKind kind, uint8_t access) {
  const int slot = freeSystemFile();
  if (slot < 0) return fail(errorTooManyOpenFiles);
  files[slot].device = kind;
  files[slot].access = access;
  const int16_t handle = allocateHandle(slot);
  if (handle < 0) files[slot] = SystemFile{};
  return handle;
}

int16_t Platform::Impl::openExisting(const ResolvedName& name, uint8_t access, uint8_t sharing,
                                     bool truncate) {
  if (name.device != DeviceKind::none) return openDevice(name.device, access);
  if (!name.hostName) return fail(name.dosName.empty() ? errorAccessDenied : errorFileNotFound);
  const Drive& drive = drives[name.drive];
  const Drive& serving = drives[drive.servedBy];
  // What the file's identity allows, asked before it is opened (a refused create truncates
  // nothing) or, for a plain read, once it is.
  const auto refusal = [&](const HostInfo& info) -> int16_t {
    beforeHostFileWork(info.device, info.inode);
    // Directories, and host devices, pipes and sockets (which could block the shell), are no files.
    if (!info.regular) return fail(errorAccessDenied);
    if (writesAllowed(access) && (!info.writable || drive.readOnly)) return fail(errorAccessDenied);
    const int16_t shared = sharingAllows(info.device, info.inode, access, sharing);
    if (shared < 0) return shared;
    // A create would cut the file short under whoever has it open: a copy onto itself through a
    // name no name test can see through (a hard link, say).
    if (truncate && isOpen(info.device, info.inode, false)) return fail(errorSharingViolation);
    return roomForFile() ? 0 : fail(errorTooManyOpenFiles);
  };
  const auto openFailure = [] {
    return fail(errno == EMFILE || errno == ENFILE ? errorTooManyOpenFiles : errorAccessDenied);
  };
  std::string path = name.path();
  UniqueFd fd;
  struct stat opened {};
  if (name.regularFile && !writesAllowed(access) && !truncate && roomForFile()) {
    // A read of what the listing saw as a regular file (no link) goes straight to it: the file
    // opened is judged as a look would have judged it.
    fd = openOnDrive(drive, serving, path, hostFlags(access));
    if (!fd.valid() && (errno == EMFILE || errno == ENFILE)) return openFailure();
    if (fd.valid() && (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))) fd.reset();
    if (fd.valid()) {
      if (const int16_t refused = refusal(hostInfoOf(opened)); refused < 0) return refused;
    }
  }
  if (!fd.valid()) {
    // The directory was resolved just now, so only the name in it is looked at.
    const auto found = lookBelow(name.directoryPath, path);
    if (!found || !isWithin(drive.root, found->path)) return fail(errorFileNotFound);
    if (const int16_t refused = refusal(found->info); refused < 0) return refused;
    path = found->path;
    fd = openOnDrive(drive, serving, path, hostFlags(access) | (truncate ? O_TRUNC : 0));
    if (!fd.valid()) return openFailure();
    if (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != found->info.inode) {
      return fail(errorAccessDenied);
    }
  }
  // A reader of a file being written through another open reads no further than the file's end
  // now: a join of a file to itself through such a name adds it once, instead of reading its own
  // writes until the disk is full.
  const bool readsWhileWritten = !writesAllowed(access) && isOpen(opened.st_dev, opened.st_ino, true);
  // Of the status flags only O_NONBLOCK was set by the open: setting none clears it.
  fcntl(fd.get(), F_SETFL, 0);
  const int slot = freeSystemFile();
  SystemFile& file = files[slot];
  file.fd = std::move(fd);
  file.access = access;
  file.sharing = sharing;
  file.drive = name.drive;
  file.hostDevice = opened.st_dev;
  file.hostInode = opened.st_ino;
  file.hostPath = path;
  file.hostMode = opened.st_mode;
  file.written = truncate;
  file.readLimit = readsWhileWritten ? static_cast<int64_t>(opened.st_size) : -1;
  file.openedModified = opened.st_mtim.tv_sec;
  const int16_t handle = allocateHandle(slot);
  if (handle < 0) file = SystemFile{};
  return handle;
}

int16_t Platform::Impl::createNew(const ResolvedName& name, bool exclusive) {
  // New names are lower case on the host. O_EXCL with O_NOFOLLOW refuses to write through a
  // link that DOS cannot see (one that leads outside the drive, or nowhere). The file made is
  // the one the handle keeps: empty and ours alone, it needs neither a second open nor a cut.
  const std::string hostName = lowerCase(name.dosName);
  std::string path = joinHost(name.directoryPath, hostName);
  const int slot = freeSystemFile();
  const Drive& drive = drives[name.drive];
  UniqueFd fd = openOnDrive(drive, drives[drive.servedBy], path,
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
  if (!fd.valid()) {
    if (errno == EEXIST && exclusive) return fail(errorFileExists);
    return fail(errno == EMFILE || errno == ENFILE ? errorTooManyOpenFiles : errorAccessDenied);
  }
  noteFileMade(name.directoryPath, hostName);
  struct stat made {};
  if (fstat(fd.get(), &made) != 0) return fail(errorAccessDenied);
  // What the session kept for an earlier file of this inode is not this file's.
  sessionAttributes.erase({static_cast<uint64_t>(made.st_dev), static_cast<uint64_t>(made.st_ino)});
  SystemFile& file = files[slot];
  file.fd = std::move(fd);
  file.access = 2;
  file.sharing = 0;
  file.drive = name.drive;
  file.hostDevice = static_cast<uint64_t>(made.st_dev);
  file.hostInode = static_cast<uint64_t>(made.st_ino);
  file.hostPath = std::move(path);
  file.hostMode = made.st_mode;
  file.written = true;
  file.readLimit = -1;
  const int16_t handle = allocateHandle(slot);
  if (handle < 0) file = SystemFile{};
  return handle;
}

int16_t Platform::Impl::createResolved(const ResolvedName& name, uint16_t attributes, bool exclusive) {
  if (attributes & (attrLabel | attrDirectory)) return fail(errorAccessDenied);
  if (name.device != DeviceKind::none) return openDevice(name.device, 2);
  if (name.dosName.empty() || hasWildcard(name.dosName)) return fail(errorPathNotFound);
  if (drives[name.drive].readOnly) return fail(errorAccessDenied);
  if (!roomForFile()) return fail(errorTooManyOpenFiles);
  const auto kept = static_cast<uint8_t>((attributes & (attrHidden | attrSystem)) | attrArchive);
  if (name.hostName && exclusive) return fail(errorFileExists);
  const int16_t handle = name.hostName ? openExisting(name, 2, 0, true) : createNew(name, exclusive);
  if (handle < 0) return handle;
  SystemFile& file = files[systemFileOf(static_cast<uint16_t>(handle))];
  // A new file reads as archived and nothing else until it is marked otherwise.
  if (name.hostName || kept != attrArchive) storeAttributesOf(file, kept);
  file.archived = true;
  if (attributes & attrReadOnly) {
    // The handle keeps its write access, as in DOS; the file is read-only from now on.
    struct stat st {};
    if (fstat(file.fd.get(), &st) == 0 &&
        fchmod(file.fd.get(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      file.hostMode = st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH);
  }
  return handle;
}

// --- services ---

int16_t Platform::openFile(const char* path, uint8_t mode) {
  impl_->serviceEntry(false);
  const auto access = static_cast<uint8_t>(mode & 0x07);
  const auto sharing = static_cast<uint8_t>((mode >> 4) & 0x07);
  if (access > 2 || sharing > 4) return fail(errorInvalidAccess);
  if (const std::string* elsewhere = impl_->fileElsewhere(path))
    return impl_->openElsewhere(*elsewhere, access);
  ResolvedName name;
  const int16_t resolved = impl_->resolve(path, false, name);
  if (resolved < 0) return resolved;
  return impl_->openExisting(name, access, sharing, false);
}

int16_t Platform::createFile(const char* path, uint16_t attributes) {
  impl_->serviceEntry(false);
  ResolvedName name;
  const int16_t resolved = impl_->resolve(path, false, name);
  if (resolved < 0) return resolved;
  return impl_->createResolved(name, attributes, false);
}

int16_t Platform::createUniqueFile(char* directory, uint16_t attributes) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  if (directory == nullptr) return fail(errorPathNotFound);
  const std::size_t length = strnlen(directory, 128);
  if (length >= 128) return fail(errorPathNotFound);
  const bool needsSeparator = length > 0 && directory[length - 1] != '\\' && directory[length - 1] != '/' &&
                              !(length == 2 && directory[1] == ':');
  uint8_t drive = 0;
  std::string rest;
  const int16_t split = p.splitDrive(directory, drive, rest);
  if (split < 0) return split;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const LocalTime now = p.clock->now();
    const uint32_t seed = (static_cast<uint32_t>(now.hour) << 24) ^
                          (static_cast<uint32_t>(now.minute) << 18) ^
                          (static_cast<uint32_t>(now.second) << 12) ^ (static_cast<uint32_t>(getpid()) << 4) ^
                          (++p.uniqueCounter * 2654435761u);
    char generated[10];
    std::snprintf(generated, sizeof generated, "%08X", seed);
    const std::string path = std::string(directory, length) + (needsSeparator ? "\\" : "") + generated;
    int16_t handle;
    if (p.drivePlacesFilesElsewhere(drive)) {
      handle = p.createElsewhere(path, attributes);
    } else {
      ResolvedName name;
      const int16_t resolved = p.resolve(path.c_str(), false, name);
      if (resolved < 0) return resolved;
      handle = p.createResolved(name, attributes, true);
    }
    if (handle == fail(errorFileExists)) continue;
    if (handle >= 0) {
      // At most a separator, eight characters and the NUL: within the 13 bytes the caller keeps.
      std::memcpy(directory + length, path.c_str() + length, path.size() - length + 1);
    }
    return handle;
  }
  return fail(errorFileExists);
}

int16_t Platform::closeFile(uint16_t handle) {
  impl_->serviceEntry(false);
  const int file = impl_->systemFileOf(handle);
  if (file < 0) return fail(errorInvalidHandle);
  impl_->memory.at(programSegmentNumber)[pspHandleTable + handle] = noFile;
  impl_->release(file);
  return 0;
}

int16_t Platform::closeFileWithAttributes(uint16_t handle, uint16_t attributes) {
  impl_->serviceEntry(false);
  const int index = impl_->systemFileOf(handle);
  if (index < 0) return fail(errorInvalidHandle);
  SystemFile& file = impl_->files[index];
  // What 43h would refuse for this file is left as the close leaves it.
  const bool taken = file.device == DeviceKind::none && (attributes & ~settableFileAttributes) == 0 &&
                     !impl_->drives[file.drive].readOnly;
  if (taken && file.references > 1) {
    // Another handle keeps the file open: the attributes are the file's now, and as after 43h
    // the last close of a file that has been written marks it archived again.
    impl_->giveAttributes(file, static_cast<uint8_t>(attributes));
  } else if (taken) {
    file.attributesAtClose = static_cast<uint8_t>(attributes);
  }
  impl_->memory.at(programSegmentNumber)[pspHandleTable + handle] = noFile;
  impl_->release(index);
  return 0;
}

int32_t Platform::readFile(uint16_t handle, void* buffer, uint16_t count) {
  const int index = impl_->systemFileOf(handle);
  impl_->serviceEntry(index >= 0 && impl_->files[index].device == DeviceKind::console, index);
  if (index < 0) return fail(errorInvalidHandle);
  SystemFile& file = impl_->files[index];
  if (!readsAllowed(file.access)) return fail(errorAccessDenied);
  if (count == 0) return 0;
  if (file.device != DeviceKind::none) return impl_->deviceRead(file, static_cast<uint8_t*>(buffer), count);
  impl_->beforeHostFileWork(file.hostDevice, file.hostInode);
  const int32_t got = impl_->fileBuffers.read({index, file.fd.get(), file.hostDevice, file.hostInode},
                                              static_cast<uint8_t*>(buffer), count, file.readLimit);
  return got < 0 ? fail(errorAccessDenied) : got;
}

int32_t Platform::writeFile(uint16_t handle, const void* buffer, uint16_t count) {
  const int index = impl_->systemFileOf(handle);
  impl_->serviceEntry(index >= 0 && impl_->files[index].device == DeviceKind::console, index);
  if (index < 0) return fail(errorInvalidHandle);
  SystemFile& file = impl_->files[index];
  if (!writesAllowed(file.access)) return fail(errorAccessDenied);
  if (file.device != DeviceKind::none)
    return impl_->deviceWrite(file, static_cast<const uint8_t*>(buffer), count);
  impl_->beforeHostFileWork(file.hostDevice, file.hostInode);
  file.written = true;
  if (count == 0) {
    // A write of nothing sets the file's end at the current position.
    impl_->fileBuffers.settle(index);
    const off_t at = lseek(file.fd.get(), 0, SEEK_CUR);
    return (at < 0 || ftruncate(file.fd.get(), at) != 0) ? fail(errorAccessDenied) : 0;
  }
  // On a full disk the caller sees the short count.
  const int32_t put = impl_->fileBuffers.write({index, file.fd.get(), file.hostDevice, file.hostInode},
                                               static_cast<const uint8_t*>(buffer), count);
  return put < 0 ? fail(errorAccessDenied) : put;
}

int64_t Platform::seekFile(uint16_t handle, uint8_t origin, int32_t offset) {
  const int index = impl_->systemFileOf(handle);
  // A seek shows nothing of the file: only other handles' buffers on it settle, and this
  // handle's bytes read ahead serve a seek back into them (a batch file read a line at a time).
  impl_->serviceEntry(false, index);
  if (index < 0) return fail(errorInvalidHandle);
  if (origin > 2) return fail(errorInvalidFunction);
  SystemFile& file = impl_->files[index];
  if (file.device != DeviceKind::none) return 0;
  FileBuffers& buffers = impl_->fileBuffers;
  int64_t base = 0;
  if (origin == 1) {
    base = buffers.position(index);
    if (base < 0) base = lseek(file.fd.get(), 0, SEEK_CUR);
  }
  if (origin == 2) {
    buffers.settle(index);
    base = lseek(file.fd.get(), 0, SEEK_END);
  }
  if (base < 0) return fail(errorAccessDenied);
  // From the start CX:DX is an unsigned 32-bit position; positions wrap at 32 bits as in DOS.
  const int64_t target = origin == 0 ? static_cast<int64_t>(static_cast<uint32_t>(offset)) : base + offset;
  const auto position = static_cast<uint32_t>(target);
  if (buffers.moveWithin(index, position)) return position;
  if (lseek(file.fd.get(), static_cast<off_t>(position), SEEK_SET) < 0) return fail(errorAccessDenied);
  return position;
}

int32_t Platform::deviceInfo(uint16_t handle) {
  const int index = impl_->systemFileOf(handle);
  impl_->serviceEntry(false, index);
  if (index < 0) return fail(errorInvalidHandle);
  const SystemFile& file = impl_->files[index];
  switch (file.device) {
    case DeviceKind::console:
      return 0x80D3;  // device, console input and output, special, not at end
    case DeviceKind::null:
      return 0x8084;
    case DeviceKind::printer:
      return 0xA0C0;
    case DeviceKind::auxiliary:
      return 0x80C0;
    case DeviceKind::none:
      break;
  }
  return (file.drive & 0x3F) | (file.written ? 0 : 0x40);
}

int16_t Platform::forceDuplicate(uint16_t handle, uint16_t target) {
  impl_->serviceEntry(false);
  const int index = impl_->systemFileOf(handle);
  if (index < 0 || target >= handleTableSize) return fail(errorInvalidHandle);
  if (handle == target) return 0;
  uint8_t* table = impl_->memory.at(programSegmentNumber) + pspHandleTable;
  if (impl_->systemFileOf(target) >= 0) impl_->release(table[target]);
  table[target] = static_cast<uint8_t>(index);
  ++impl_->files[index].references;
  return 0;
}

int16_t Platform::fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) {
  impl_->serviceEntry(false);
  const int index = impl_->systemFileOf(handle);
  if (index < 0) return fail(errorInvalidHandle);
  if (set > 1) return fail(errorInvalidFunction);
  SystemFile& file = impl_->files[index];
  if (file.device != DeviceKind::none) {
    if (set == 0) stamp = impl_->stampNow();
    return 0;
  }
  if (set == 1) {
    file.stamp = stamp;
    return 0;
  }
  if (file.stamp) {
    stamp = *file.stamp;
  } else if (file.written) {
    stamp = impl_->stampNow();
  } else {
    stamp = stampOfHostTime(file.openedModified);
  }
  return 0;
}

}  // namespace zebsh::platform
