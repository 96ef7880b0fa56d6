// Classification of drives into DOS and ZEB media, and the geometry of the ZEB drive that the
// last classification found.
#pragma once

#include "fs/file_access.h"
#include "fs/zeb/drive.h"

namespace zebsh {

// The parameters of the drive classifyDrive last found to hold ZEB media.
const ZebDrive& classifiedZebDrive();

// Called when a ZEB drive's medium has changed (the host's flag, consumed here).
void noteMediaChange(uint16_t drive);

}  // namespace zebsh
