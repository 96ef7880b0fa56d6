// zebsh --check IMAGE[,settings]: a read-only report on a ZEB image. Which format it has and why
// (or every named format tried and why it failed), its geometry, label, stamps, user numbers,
// files and space, then every inconsistency of its directory, each naming the entry and file(s).
#pragma once

#include <string>

namespace zebsh::platform {

constexpr int checkConsistent = 0;
constexpr int checkInconsistent = 1;  // also: no format fits
constexpr int checkBadCommandLine = 2;

// Writes the report (or, for exit 2, the message) into out; returns the exit code.
int checkImage(const std::string& argument, std::string& out);

}  // namespace zebsh::platform
