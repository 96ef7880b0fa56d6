// Where the extended attribute that holds a host file's DOS attributes is read and written: at a
// path, or at an entry of a directory descriptor, a link there not followed. The entry spares the
// kernel resolving a path through /proc to an open descriptor, the dearer half of each call.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/dos/host_directory.h"

namespace zebsh::platform {

struct AttributePlace {
  // Every path is a place (one through /proc names the file of a descriptor).
  AttributePlace(std::string path) : name(std::move(path)) {}  // NOLINT(google-explicit-constructor)
  AttributePlace(int parent, std::string entry) : directory(parent), name(std::move(entry)) {}

  int directory = AT_FDCWD;
  std::string name;
};

// As getxattr(2) and setxattr(2) of the attribute at the place: the size read, or 0 / -1 with errno.
ssize_t readAttribute(const AttributePlace& place, const char* attribute, char* value, std::size_t size);
int writeAttribute(const AttributePlace& place, const char* attribute, const char* value, std::size_t size);

// What the place holds, a link there not followed.
std::optional<HostInfo> hostInfoAt(const AttributePlace& place);

}  // namespace zebsh::platform
