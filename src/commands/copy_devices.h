// The character devices COPY reads from and writes to: con, prn, lpt1, aux, com1 and nul, each
// also written with a colon. Names are compared as the command holds them, in lower case.
#pragma once

#include <cstdint>

#include "commands/copy_state.h"

namespace zebsh {

constexpr int16_t deviceAux = 3;

// The device's index (0 con, 1 prn, 2 lpt1, 3 aux, 4 com1, 5 nul), or -1 for any other name.
int16_t deviceIndexOf(const char* name);

// True for a device name; it then drops a trailing colon from name and records the device in
// state.deviceIndex.
bool isDeviceName(char* name, CopyState& state);

// The name after its drive prefix names a device.
bool pathNamesDevice(const char* path);

}  // namespace zebsh
