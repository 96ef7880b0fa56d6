// libFuzzer target for the parsing operations every command runs on typed text: switch
// erasing, path tokens (with their 66-character limit), wildcard target names, the formatter
// with an arbitrary format, escapes and decimal numbers. Each runs on an exactly sized heap copy
// of the input, so that the sanitizers see any byte read or written past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "console/parsing.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "support/fake_host.h"

namespace {

using zebsh::pathTokenMax;

// A NUL-terminated heap copy with no spare room.
std::unique_ptr<char[]> copyOf(const std::string& text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

// Every path token of the text in turn, as a command walking its arguments would.
void scanAllTokens(const std::string& text, bool wildcards) {
  auto source = copyOf(text);
  auto token = std::make_unique<char[]>(pathTokenMax + 1);
  char* p = source.get();
  while (*p != 0) {
    p = zebsh::skipBlanks(p);
    try {
      char* after = zebsh::scanPathToken(token.get(), p, wildcards);
      p = after == p && *p != 0 ? p + 1 : after;
    } catch (const zebsh::RecoveryExit& exit) {
      if (exit.code != zebsh::NameTooLong) __builtin_trap();
      return;
    }
  }
}

void renameWithPattern(const std::string& source, const std::string& target) {
  // A buffer of COPY's size, exactly: ASan sees any write past it.
  constexpr std::size_t targetSize = 88;
  if (target.size() >= targetSize) return;  // the caller's contract
  auto targetBuffer = std::make_unique<char[]>(targetSize);
  std::memcpy(targetBuffer.get(), target.c_str(), target.size() + 1);
  const std::string before = target;
  try {
    zebsh::applyWildcardName(copyOf(source).get(), targetBuffer.get(), targetSize);
    if (std::strlen(targetBuffer.get()) >= targetSize) __builtin_trap();
  } catch (const zebsh::RecoveryExit& exit) {
    if (exit.code != zebsh::NameTooLong || before != targetBuffer.get()) __builtin_trap();
  }
}

void formatWith(const std::string& format) {
  auto formatCopy = copyOf(format);
  char small[9];
  zebsh::formatToBuffer(small, sizeof small, formatCopy.get(), "name", -1, 123456789, 'c', "x\ny");
  if (std::strlen(small) >= sizeof small) __builtin_trap();
  zebsh::printFormatted(formatCopy.get(), 7, "str", 0x8000, 40);
}

void readNumbers(const std::string& text) {
  auto copy = copyOf(text);
  const char* cursor = copy.get();
  uint16_t value = 0;
  while (zebsh::parseDecimal(value, cursor)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static zebsh::testing::FakeHost host;
  if (size == 0) return 0;
  // The first byte picks the settings: slash as the switch character or as the separator,
  // tolerant switch parsing, and wildcards in tokens.
  const uint8_t settings = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string line = text.substr(0, text.find('\0'));
  zebsh::shell.switchChar = (settings & 1) != 0 ? '-' : '/';
  zebsh::shell.pathSeparator = (settings & 1) != 0 ? '/' : '\\';
  zebsh::shell.pathSeparatorText[0] = zebsh::shell.pathSeparator;

  auto switches = copyOf(line);
  uint16_t mask = 0;
  zebsh::parseSwitches(switches.get(), "dswp", mask, (settings & 2) != 0);
  if (std::strlen(switches.get()) != line.size()) __builtin_trap();  // erasing never changes the length

  scanAllTokens(line, (settings & 4) != 0);
  const std::size_t split = line.find(' ');
  renameWithPattern(line.substr(0, split), split == std::string::npos ? "*.*" : line.substr(split + 1));
  formatWith(line);
  zebsh::writeEscapedText(copyOf(line).get());
  readNumbers(line);

  host.writes.clear();
  return 0;
}
