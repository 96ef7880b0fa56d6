// The one place the shell learns which host it runs on. main (or a test) binds a platform's
// services before the shell starts; every other part of the shell calls dos() and native().
#pragma once

#include "host/dos_services.h"
#include "host/native_services.h"

namespace zebsh::host {

void bind(DosServices* dos, NativeServices* native);
DosServices& dos();
NativeServices& native();

// Little-endian access to host memory.
inline uint16_t peekWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void pokeWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace zebsh::host
