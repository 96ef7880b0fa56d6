#include "fs/device_names.h"

#include <cstring>

namespace zebsh {

bool namesHostDevice(const char* path) {
  if (path[0] != 0 && path[1] == ':') path += 2;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '\\' || *p == '/') path = p + 1;
  }
  // The base name, up to a point or a trailing colon, in upper case.
  char base[5] = {};
  std::size_t length = 0;
  for (; path[length] != 0 && path[length] != '.' && path[length] != ':'; ++length) {
    if (length == 4) return false;
    const char c = path[length];
    base[length] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (path[length] == ':' && path[length + 1] != 0) return false;
  constexpr const char* devices[] = {"CON", "PRN", "LPT1", "AUX", "COM1", "NUL"};
  for (const char* device : devices) {
    if (std::strcmp(base, device) == 0) return true;
  }
  return false;
}

}  // namespace zebsh
