// dos/: DOS drives on host directories, and the tables of drives, files and searches that the
// DOS services keep. Its headers include base/, zeb/ and host/; its service files also the
// platform's shared state (platform_impl.h).
//
// The drive table's entries: what each of the 26 drives is (unassigned, a DOS drive on a host
// directory, or a drive on a ZEB disk image), and a DOS name resolved on a DOS drive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/zeb/disk_image.h"

namespace zebsh::platform {

constexpr int driveCount = 26;

struct Drive {
  enum class Kind { unassigned, dos, zeb };
  Kind kind = Kind::unassigned;
  std::string root;  // resolved host directory of a DOS drive
  std::string label;
  bool readOnly = false;
  std::vector<std::string> current;  // host names of the current directory, below root
  // Drive assignment (X:=Y:path): the drive that serves this one. A drive that is not assigned
  // serves itself.
  uint8_t servedBy = 0;
  std::shared_ptr<ZebDiskImage> image;
};

// A name resolved on a DOS drive, every component checked to stay inside the drive's root.
struct ResolvedName {
  uint8_t drive = 0;
  DeviceKind device = DeviceKind::none;
  std::string deviceText;               // the device name as typed (upper case, no colon)
  std::vector<std::string> directory;   // host names of the containing directory, below root
  std::string directoryPath;            // its host path
  std::string dosName;                  // canonical final name (or pattern); empty: the directory itself
  bool dotted = false;                  // the path ends in "." or "..": it names that directory
  std::optional<std::string> hostName;  // the host entry that answers to dosName, when there is one
  bool regularFile = false;             // the directory's listing saw that entry as a regular file
  std::string path() const;             // host path of the entry (directoryPath when dosName is empty)
};

}  // namespace zebsh::platform
