// What zebsh makes sure of before it mounts a --zeb image: that the image is a regular file it
// can open (for a writable mount: that no other process has it mounted writable), and which
// geometry it has. Without a format or geometry settings the format is recognised: of the named
// formats, those whose size fits the image and whose directory, read with that geometry, is
// consistent with it (see directory_check.h). One fits: it is taken. None or several: refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zeb/directory_check.h"
#include "platform/zeb/drive_option.h"
#include "platform/zeb/image_file.h"

namespace zebsh::platform {

// One named format tried on an image.
struct FormatTrial {
  ZebGeometry geometry;
  bool sizeFits = false;  // the image's size is one this format's images can have
  std::string failure;    // empty when the format fits the image
  DirectoryReading reading;
};

struct Recognition {
  std::vector<FormatTrial> trials;
  int chosen = -1;     // index into trials, -1 when no single format was found
  std::string reason;  // why that one (or why none), for --check
  std::string error;   // the message that makes the command line bad, empty when chosen
};

// Tries every named format on the image (size bytes long; the offset and force of options hold).
Recognition recogniseFormat(const ImageFile& file, uint64_t size, const ZebDriveOptions& options);

// Checks the image of options and settles options.geometry. An empty string when the drive may
// be mounted, else the message that makes the command line bad. With a geometry given, a
// directory inconsistent with it is mounted all the same and warning (when given) names the
// first inconsistency.
std::string checkZebImage(ZebDriveOptions& options, std::string* warning = nullptr);

}  // namespace zebsh::platform
