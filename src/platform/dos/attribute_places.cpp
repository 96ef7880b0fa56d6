#include "platform/dos/attribute_places.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/base/unique_fd.h"
#include "platform/dos/beneath.h"

namespace zebsh::platform {
namespace {

// The calls on an entry of a directory (Linux 6.13), which the C library may not name yet.
#ifdef SYS_getxattrat
constexpr long getAtCall = SYS_getxattrat;
constexpr long setAtCall = SYS_setxattrat;
#else
constexpr long getAtCall = 464;
constexpr long setAtCall = 463;
#endif

struct AttributeArguments {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

// ENOSYS once means never: the entry is then opened (O_PATH, not followed) and reached by path.
// A filter of system calls may refuse the call with EPERM instead; that call then goes the path
// way too (for an entry that truly refuses, such as a link, the path way refuses alike).
bool kernelReachesEntries = true;

bool goThePathWay(long result) {
  if (result >= 0 || (errno != ENOSYS && errno != EPERM)) return false;
  if (errno == ENOSYS) kernelReachesEntries = false;
  return true;
}

long atEntry(long call, const AttributePlace& place, const char* attribute, const void* value,
             std::size_t size, int flags) {
  AttributeArguments arguments{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size),
                               static_cast<uint32_t>(flags)};
  return syscall(call, place.directory, place.name.c_str(), AT_SYMLINK_NOFOLLOW, attribute, &arguments,
                 sizeof arguments);
}

// The entry's own descriptor, for the path through /proc.
UniqueFd openEntry(const AttributePlace& place) {
  return UniqueFd(openat(place.directory, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

ssize_t readAttribute(const AttributePlace& place, const char* attribute, char* value, std::size_t size) {
  if (place.directory == AT_FDCWD) return getxattr(place.name.c_str(), attribute, value, size);
  if (kernelReachesEntries) {
    const long got = atEntry(getAtCall, place, attribute, value, size, 0);
    if (!goThePathWay(got)) return got;
  }
  const UniqueFd entry = openEntry(place);
  return entry.valid() ? getxattr(descriptorPath(entry.get()).c_str(), attribute, value, size) : -1;
}

int writeAttribute(const AttributePlace& place, const char* attribute, const char* value, std::size_t size) {
  if (place.directory == AT_FDCWD) return setxattr(place.name.c_str(), attribute, value, size, 0);
  if (kernelReachesEntries) {
    const long done = atEntry(setAtCall, place, attribute, value, size, 0);
    if (!goThePathWay(done)) return static_cast<int>(done);
  }
  const UniqueFd entry = openEntry(place);
  return entry.valid() ? setxattr(descriptorPath(entry.get()).c_str(), attribute, value, size, 0) : -1;
}

std::optional<HostInfo> hostInfoAt(const AttributePlace& place) {
  if (place.directory == AT_FDCWD) return hostInfo(place.name);
  struct stat st {};
  if (fstatat(place.directory, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return hostInfoOf(st);
}

}  // namespace zebsh::platform
