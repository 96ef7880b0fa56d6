// The DOS error numbers the shell tests for or reports, as the file-access layer returns them
// (negated).
#pragma once

#include "fs/file_types.h"

namespace zebsh {

constexpr ErrorCode fileNotFound = -2;
constexpr ErrorCode pathNotFound = -3;
constexpr ErrorCode accessDenied = -5;
constexpr ErrorCode invalidHandle = -6;
constexpr ErrorCode notEnoughMemory = -8;
constexpr ErrorCode badEnvironment = -10;
constexpr ErrorCode invalidAccess = -12;
constexpr ErrorCode invalidDrive = -15;
// A ZEB drive's one reading (or writing) file is open already: the layer answers with the code
// of an invalid drive.
constexpr ErrorCode fileAlreadyOpen = -15;
constexpr ErrorCode noMoreFiles = -18;

}  // namespace zebsh
