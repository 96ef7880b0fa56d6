// Shared steps of the file-access tests: whole files written and read through the layer,
// directory entries built by hand where a layout matters, and file contents to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/file_access.h"
#include "support/fake_host.h"

namespace zebsh::testing {

// Bytes 0..n-1 of a fixed pseudo-random sequence, so two files of one size differ by seed.
std::vector<uint8_t> patternBytes(std::size_t n, uint32_t seed);

// Creates the file and writes the bytes in pieces of chunk; the handle's results are checked.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, uint16_t chunk = 4096);
// Opens for reading and reads to the end in pieces of chunk.
std::vector<uint8_t> readWholeFile(const std::string& path, uint16_t chunk = 4096);

// A directory entry: user, name as 11 characters, extent, byte count, record count, block map.
std::vector<uint8_t> makeEntry(uint8_t user, const std::string& name11, uint8_t extent, uint8_t byteCount,
                               uint8_t records, const std::vector<uint16_t>& blocks, bool wideMap);

// Every finding of a search, display names in order.
std::vector<std::string> searchNames(const std::string& pattern, uint16_t attributes = 0);

}  // namespace zebsh::testing
