// What zebsh makes sure of before it mounts a --zeb image: that the image is a regular file it
// can open (for a writable mount: that no other process has it mounted writable), and which
// geometry it has. Without a format or geometry settings the format is recognised: of the named
// formats, those whose size fits the image and whose directory, read with that geometry, holds
// only entries a ZEB file system writes. One fits: it is taken. None or several: refused.
#pragma once

#include <cstdint>
#include <string>

#include "platform/zeb/drive_option.h"

namespace zebsh::platform {

// Checks the image of options and settles options.geometry. An empty string when the drive may
// be mounted, else the message that makes the command line bad.
std::string checkZebImage(ZebDriveOptions& options);

}  // namespace zebsh::platform
