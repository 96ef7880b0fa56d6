// What TYPE, MORE and COPY agree on about the files they read: the open mode for a source, and
// the Ctrl-Z byte that ends a text.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr uint16_t openReadDenyWrite = 0x20;  // read access, others may not write
constexpr char ctrlZ = 0x1A;

}  // namespace zebsh
