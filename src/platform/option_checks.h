// Checks of option values that only the host can answer: each gives the message of a bad
// command line naming the value, or nothing when the value will do.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zebsh::platform {

// The host directory (made when missing) must take a file: the queues and pipe files live there.
std::string checkHostDirectory(const std::string& directory);
// A file the printer or the serial line writes to must open for writing; one that is not there
// yet is not left behind by the check.
std::string checkOutputFile(const std::string& option, const std::string& path);
// One process mounting an image writable on two drives would be two writers of it.
std::string checkImagesWritableOnce(const std::vector<ZebDriveSpec>& drives);

}  // namespace zebsh::platform
