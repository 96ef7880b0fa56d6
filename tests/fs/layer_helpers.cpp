/*
 * Moves whole files through the file layer's open, transfer and close calls and checks every
 * result on the way. The contents to write depend only on size and seed, so a test can compute the
 * expected bytes again instead of keeping them. Directory entries are built as plain bytes without
 * calling the layer, which lets a test set up layouts of its own.
 */
#include "layer_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zebsh::testing {

std::vector<uint8_t> patternBytes(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a linear congruential sequence repeat
    // after very short periods.
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, uint16_t chunk) {
  const FileHandle h = fileCreate(path.c_str(), 0);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(h, zebWriterHandle) << path;
  for (std::size_t done = 0; done < bytes.size();) {
    const auto n = static_cast<uint16_t>(std::min<std::size_t>(chunk, bytes.size() - done));
    ASSERT_EQ(fileWrite(h, bytes.data() + done, n), n) << path << " at " << done;
    done += n;
  }
  ASSERT_EQ(fileClose(h), 0) << path;
}

std::vector<uint8_t> readWholeFile(const std::string& path, uint16_t chunk) {
  std::vector<uint8_t> out;
  const FileHandle h = fileOpen(path.c_str(), 0);
  // ASSERT cannot be used in a function that returns a value, so a failed open is recorded and
  // then answered with no bytes.
  EXPECT_EQ(h, zebFileHandle) << path;
  if (h != zebFileHandle) return out;
  std::vector<uint8_t> buffer(chunk);
  for (;;) {
    const int32_t n = fileRead(h, buffer.data(), chunk);
    EXPECT_GE(n, 0);
    if (n <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  }
  EXPECT_EQ(fileClose(h), 0);
  return out;
}

std::vector<uint8_t> makeEntry(uint8_t user, const std::string& name11, uint8_t extent, uint8_t byteCount,
                               uint8_t records, const std::vector<uint16_t>& blocks, bool wideMap) {
  std::vector<uint8_t> e(32, 0);
  e[0] = user;
  for (int i = 0; i < 11; ++i)
    e[1 + i] = static_cast<uint8_t>(i < static_cast<int>(name11.size()) ? name11[i] : ' ');
  e[12] = extent;
  e[13] = byteCount;
  e[15] = records;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (wideMap) {
      // Wide block numbers take two bytes, low byte first, so the 16-byte map holds eight of them,
      // or sixteen narrow ones.
      e[16 + 2 * i] = static_cast<uint8_t>(blocks[i] & 0xFF);
      e[17 + 2 * i] = static_cast<uint8_t>(blocks[i] >> 8);
    } else {
      e[16 + i] = static_cast<uint8_t>(blocks[i]);
    }
  }
  return e;
}

std::vector<std::string> searchNames(const std::string& pattern, uint16_t attributes) {
  std::vector<std::string> names;
  SearchRecord record;
  for (ErrorCode r = findFirst(pattern.c_str(), attributes, record); r == 0; r = findNext(record)) {
    names.emplace_back(record.name());
    // Ends a search that would never finish, after 2001 names.
    if (names.size() > 2000) break;
  }
  return names;
}

}  // namespace zebsh::testing
