// The DOS error numbers the platform answers with. Services return them negated.
#pragma once

#include <cstdint>

namespace zebsh::platform {

enum DosError : int16_t {
  errorInvalidFunction = 1,
  errorFileNotFound = 2,
  errorPathNotFound = 3,
  errorTooManyOpenFiles = 4,
  errorAccessDenied = 5,
  errorInvalidHandle = 6,
  errorInsufficientMemory = 8,
  errorInvalidAccess = 12,
  errorInvalidDrive = 15,
  errorCurrentDirectory = 16,
  errorNotSameDevice = 17,
  errorNoMoreFiles = 18,
  errorSharingViolation = 32,
  errorFileExists = 80,
  // What a DOS call on a medium DOS cannot read ends with once the critical error is failed.
  errorFailedOnMedium = 83,
};

constexpr int16_t fail(DosError error) { return static_cast<int16_t>(-error); }

}  // namespace zebsh::platform
