// The host's character devices by name: CON, PRN, LPT1, AUX, COM1 and NUL, with or without a
// colon or a type, in any case, after any drive and directory. They are the host's on every
// drive, a ZEB drive's included.
#pragma once

namespace zebsh {

bool namesHostDevice(const char* path);

}  // namespace zebsh
