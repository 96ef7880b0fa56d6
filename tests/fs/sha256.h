// SHA-256 of a byte string as lower-case hex, for comparing files with a manifest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zebsh::testing {

std::string sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace zebsh::testing
