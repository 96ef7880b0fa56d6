// What TYPE, MORE and COPY agree on about the files they read: the Ctrl-Z byte that ends a text.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr char ctrlZ = 0x1A;

}  // namespace zebsh
