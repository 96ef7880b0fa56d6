// The values the file-access layer speaks in, for both kinds of media: error codes, handles
// (the ZEB ones among them), media kinds, attribute bits and the search record. The ZEB file
// system below the routing uses these alone, never the routing itself.
#pragma once

#include <cstdint>

namespace zebsh {

using ErrorCode = int16_t;
using FileHandle = int16_t;

// ZEB files are not DOS files, so they get two handle values of their own that DOS never hands
// out (its handle table is far smaller). At most one ZEB file is open for reading and one for
// writing at a time, each with its own state and block buffer, so a command can read one ZEB
// file while it writes another, on the same drive or on two drives of different formats.
//   zebFileHandle:   the file opened for reading (fileOpen with access 0).
//   zebWriterHandle: the file being written (fileCreate, or fileOpen with access 1 or 2, which
//                    keeps the content and lets writing continue at its end).
constexpr FileHandle zebFileHandle = 255;
constexpr FileHandle zebWriterHandle = 254;
inline bool isZebHandle(FileHandle handle) { return handle == zebFileHandle || handle == zebWriterHandle; }

enum MediaKind : uint8_t { zebMedium = 1, dosMedium = 2 };

// DOS attribute bits.
constexpr uint16_t attrReadOnly = 0x01;
constexpr uint16_t attrHidden = 0x02;
constexpr uint16_t attrSystem = 0x04;
constexpr uint16_t attrVolume = 0x08;
constexpr uint16_t attrDirectory = 0x10;
constexpr uint16_t attrArchive = 0x20;

// The 43-byte record of findFirst/findNext, in the layout of the DOS search record.
struct SearchRecord {
  uint8_t bytes[43] = {};

  uint8_t attribute() const { return bytes[21]; }
  uint16_t time() const { return static_cast<uint16_t>(bytes[22] | (bytes[23] << 8)); }
  uint16_t date() const { return static_cast<uint16_t>(bytes[24] | (bytes[25] << 8)); }
  uint32_t size() const {
    return static_cast<uint32_t>(bytes[26]) | (static_cast<uint32_t>(bytes[27]) << 8) |
           (static_cast<uint32_t>(bytes[28]) << 16) | (static_cast<uint32_t>(bytes[29]) << 24);
  }
  const char* name() const { return reinterpret_cast<const char*>(bytes + 30); }
};

}  // namespace zebsh
