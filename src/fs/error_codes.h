// The DOS error numbers the shell tests for or reports, as the file-access layer returns them
// (negated).
#pragma once

#include "fs/file_access.h"

namespace zebsh {

constexpr ErrorCode fileNotFound = -2;
constexpr ErrorCode pathNotFound = -3;
constexpr ErrorCode accessDenied = -5;
constexpr ErrorCode notEnoughMemory = -8;
constexpr ErrorCode badEnvironment = -10;
constexpr ErrorCode invalidDrive = -15;
constexpr ErrorCode noMoreFiles = -18;

}  // namespace zebsh
