// Temporary directories for tests: a fresh one per user of it, and its removal with whatever a
// test left in it (read-only files and directories included); and the bytes of a host file.
#pragma once

#include <filesystem>
#include <string>

namespace zebsh::testing {

std::filesystem::path makeTemporaryDirectory(const std::string& prefix);
void removeTree(const std::filesystem::path& root);
// The whole file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace zebsh::testing
