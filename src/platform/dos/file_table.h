// An entry of the system file table: a host file or a device that handles lead to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/dos_services.h"
#include "platform/base/unique_fd.h"
#include "platform/dos/dos_names.h"

namespace zebsh::platform {

struct SystemFile {
  int references = 0;
  DeviceKind device = DeviceKind::none;  // none: a host file
  UniqueFd fd;
  uint8_t access = 0;   // 0 read, 1 write, 2 both
  uint8_t sharing = 0;  // 0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none
  uint8_t drive = 0;
  uint64_t hostDevice = 0, hostInode = 0;
  std::string hostPath;
  bool written = false;
  bool archived = false;  // the file's archive bit is known to be set: its close need not look
  uint32_t hostMode = 0;  // st_mode as opened, made or changed here; 0 when not known
  std::optional<uint8_t>
      attributesAtClose;                 // given by the close of its last handle, in place of the archive bit
  int64_t readLimit = -1;                // a file opened for reading while open for writing: its end then
  std::optional<host::FileStamp> stamp;  // set through 57h: applied when the file is closed
  // The host file's time as the open found it: its date until it is written, as DOS keeps the
  // date in the table from the open on.
  int64_t openedModified = 0;
};

}  // namespace zebsh::platform
