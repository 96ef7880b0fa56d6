#include "host/host.h"

#include <cstdlib>

namespace zebsh::host {
namespace {
DosServices* boundDos = nullptr;
NativeServices* boundNative = nullptr;
}  // namespace

void bind(DosServices* dosServices, NativeServices* nativeServices) {
  boundDos = dosServices;
  boundNative = nativeServices;
}

// Using the shell before a host is bound is a programming error, not a user error.
DosServices& dos() {
  if (boundDos == nullptr) std::abort();
  return *boundDos;
}

NativeServices& native() {
  if (boundNative == nullptr) std::abort();
  return *boundNative;
}

}  // namespace zebsh::host
