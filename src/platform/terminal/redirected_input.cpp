#include "platform/terminal/redirected_input.h"

#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr uint16_t standardInput = 0;
constexpr uint16_t standardOutput = 1;
constexpr int32_t deviceBit = 0x80;
constexpr int ctrlC = 0x03;
constexpr int ctrlZ = 0x1A;
constexpr uint8_t fromHere = 1;

}  // namespace

bool Platform::Impl::inputRedirected() const {
  const int file = systemFileOf(standardInput);
  // A detached handle 0 reads nothing at all: the console stays the source of keys.
  return file >= 0 && files[file].device != DeviceKind::console;
}

bool RedirectedInput::fromDevice() {
  const int32_t info = dos_.deviceInfo(standardInput);
  return info >= 0 && (info & deviceBit) != 0;
}

int RedirectedInput::readByte() {
  uint8_t byte = 0;
  if (dos_.readFile(standardInput, &byte, 1) != 1) return -1;
  if (byte == ctrlZ && fromDevice()) return -1;
  return byte;
}

void RedirectedInput::readLine(std::string& line, std::size_t max, bool& interrupted) {
  line.clear();
  interrupted = false;
  for (int byte; (byte = readByte()) >= 0;) {
    if (byte == '\r') {
      // The LF of the line end is read with it, or it would open the next line. A device
      // cannot give a byte back, so only a file is looked at.
      if (!fromDevice()) {
        const int next = readByte();
        if (next >= 0 && next != '\n') dos_.seekFile(standardInput, fromHere, -1);
      }
      break;
    }
    if (byte == ctrlC) {
      interrupted = true;
      echo(line);
      return;
    }
    if (line.size() < max) line.push_back(static_cast<char>(byte));
  }
  echo(line + "\r");
}

void RedirectedInput::echo(const std::string& text) {
  if (!text.empty()) dos_.writeFile(standardOutput, text.data(), static_cast<uint16_t>(text.size()));
}

}  // namespace zebsh::platform
