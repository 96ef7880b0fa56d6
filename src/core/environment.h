// The environment block the host gave the shell, edited in place.
#pragma once

#include <cstdint>

namespace zebsh {

// name includes the "=" (as "PATH="); the value is copied to dest (capacity bytes, NUL
// included). Returns the value's length, or -1 when the variable is not set.
int getEnvVar(const char* name, char* dest, uint16_t capacity);
// Sets (or with an empty value removes) NAME=value; 0, or an ErrorCode after the message.
int setEnvVar(const char* name, const char* value);

}  // namespace zebsh
