// The character devices COPY reads from and writes to: con, prn, lpt1, aux, com1 and nul, each
// also written with a colon. Names are compared as the command holds them, in lower case.
#pragma once

#include <cstdint>

#include "commands/copy_state.h"

namespace zebsh {

constexpr int16_t deviceAux = 3;

// True for a device name; it then drops a trailing colon from name and records the device in
// state.deviceIndex.
bool isDeviceName(char* name, CopyState& state);

// The name after its drive prefix names a device.
bool pathNamesDevice(const char* path);

}  // namespace zebsh
