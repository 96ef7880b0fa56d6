#include "shell/environment.h"

#include <cstring>

#include "host/host.h"
#include "shell/arena.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t paragraphBytes = 16;
constexpr uint16_t prefixEnvironmentSegment = 0x2C;  // in the program segment prefix
constexpr int controlOwnerOffset = 1;
// After the NUL of the last entry the changing operations keep two more NULs.
constexpr uint16_t listEndReserve = 2;

// The block, its extent (the host's paragraph count, which bounds every scan) and its usable
// size in bytes: 0 when the memory-control block in front of it does not carry the signature
// "M" or "Z" and the shell as its owner. The changing operations then refuse; lookups still
// search the block.
struct EnvironmentBlock {
  char* bytes = nullptr;
  uint16_t extent = 0;
  uint16_t size = 0;
};

EnvironmentBlock findEnvironment() {
  EnvironmentBlock block;
  block.bytes = reinterpret_cast<char*>(host::dos().environmentBlock());
  if (block.bytes == nullptr) return block;
  const uint32_t extent = static_cast<uint32_t>(host::dos().environmentParagraphs()) * paragraphBytes;
  block.extent = static_cast<uint16_t>(extent > 0xFFFF ? 0xFFF0 : extent);
  // The memory-control block one paragraph below the environment vouches for its size.
  const uint16_t prefix = host::dos().programSegment();
  const uint16_t segment = host::peekWord(host::native().segment(prefix) + prefixEnvironmentSegment);
  const uint8_t* control = host::native().segment(static_cast<uint16_t>(segment - 1));
  const bool vouched =
      (control[0] == 'M' || control[0] == 'Z') && host::peekWord(control + controlOwnerOffset) == prefix;
  block.size = vouched ? block.extent : 0;
  return block;
}

// Every walk over the entries stays below a limit (the extent for reading, the usable size for
// changing), so a block without its terminator never leads past its end.
bool entryStartsAt(const EnvironmentBlock& block, uint16_t position, uint16_t limit) {
  return position < limit && block.bytes[position] != '\0';
}

// The length of the text at position, never counting past the limit.
uint16_t textLength(const EnvironmentBlock& block, uint16_t position, uint16_t limit) {
  if (position >= limit) return 0;
  const void* end = std::memchr(block.bytes + position, '\0', static_cast<std::size_t>(limit - position));
  return end == nullptr ? static_cast<uint16_t>(limit - position)
                        : static_cast<uint16_t>(static_cast<const char*>(end) - (block.bytes + position));
}

// The position after the entry at position, its NUL included.
uint16_t skipEntry(const EnvironmentBlock& block, uint16_t position, uint16_t limit) {
  const uint32_t next = static_cast<uint32_t>(position) + textLength(block, position, limit) + 1;
  return next < limit ? static_cast<uint16_t>(next) : limit;
}

// Position of the entry that begins with name ("NAME="), or -1.
int32_t findEntry(const EnvironmentBlock& block, const char* name) {
  const size_t nameLength = std::strlen(name);
  for (uint16_t position = 0; entryStartsAt(block, position, block.extent);
       position = skipEntry(block, position, block.extent)) {
    // The first letter rules out most entries before their length is taken.
    if (nameLength > 0 && block.bytes[position] != name[0]) continue;
    const size_t length = textLength(block, position, block.extent);
    if (length >= nameLength && std::memcmp(block.bytes + position, name, nameLength) == 0) return position;
  }
  return -1;
}

// Position of the empty entry that ends the list.
uint16_t listEnd(const EnvironmentBlock& block) {
  uint16_t position = 0;
  while (entryStartsAt(block, position, block.size)) position = skipEntry(block, position, block.size);
  return position;
}

// Copies the text at position to dest, cut to fit; returns its whole length.
uint16_t copyOut(const EnvironmentBlock& block, uint16_t position, char* dest, uint16_t capacity) {
  const uint16_t length = textLength(block, position, block.extent);
  if (capacity == 0) return length;
  const uint16_t copied = length < capacity ? length : static_cast<uint16_t>(capacity - 1);
  std::memcpy(dest, block.bytes + position, copied);
  dest[copied] = '\0';
  return length;
}

}  // namespace

int getEnvVar(const char* name, char* dest, uint16_t capacity) {
  const EnvironmentBlock block = findEnvironment();
  const int32_t entry = findEntry(block, name);
  if (entry < 0) return -1;
  return copyOut(block, static_cast<uint16_t>(entry + std::strlen(name)), dest, capacity);
}

int getEnvEntry(uint16_t index, char* dest, uint16_t capacity) {
  const EnvironmentBlock block = findEnvironment();
  uint16_t position = 0;
  for (uint16_t n = 0; entryStartsAt(block, position, block.extent); ++n) {
    if (n == index) {
      copyOut(block, position, dest, capacity);
      return 0;
    }
    position = skipEntry(block, position, block.extent);
  }
  return 1;
}

int removeEnvVar(const char* name) {
  const EnvironmentBlock block = findEnvironment();
  if (block.size == 0) return -1;
  const int32_t entry = findEntry(block, name);
  if (entry < 0) return 1;
  const uint16_t next = skipEntry(block, static_cast<uint16_t>(entry), block.size);
  const uint16_t end = listEnd(block);
  const uint16_t tail = next < end ? static_cast<uint16_t>(end - next) : 0;
  std::memmove(block.bytes + entry, block.bytes + next, tail);
  // The list now ends where the moved entries end: two NULs, inside the block.
  const uint16_t newEnd = static_cast<uint16_t>(entry + tail);
  for (uint16_t i = newEnd; i < newEnd + listEndReserve && i < block.size; ++i) block.bytes[i] = '\0';
  return 0;
}

int appendEnvVar(const char* entry) {
  const EnvironmentBlock block = findEnvironment();
  if (block.size == 0) return -1;
  const uint16_t start = listEnd(block);
  const size_t length = std::strlen(entry) + 1;  // with its NUL
  if (block.size < listEndReserve || start + length > static_cast<size_t>(block.size - listEndReserve)) {
    if (start < block.size) block.bytes[start] = '\0';
    return 1;
  }
  std::memcpy(block.bytes + start, entry, length);
  block.bytes[start + length] = '\0';
  block.bytes[start + length + 1] = '\0';
  return 0;
}

EnvironmentEntry::EnvironmentEntry(const char* nameWithEquals, const char* value)
    : buffer_(static_cast<uint16_t>(std::strlen(nameWithEquals) + std::strlen(value) + 1)) {
  const std::size_t nameLength = std::strlen(nameWithEquals);
  std::memcpy(buffer_.data(), nameWithEquals, nameLength);
  std::strcpy(buffer_.data() + nameLength, value);
}

}  // namespace zebsh
