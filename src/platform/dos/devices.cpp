// The character devices: CON reads edited lines from the console and writes to it, NUL swallows
// what is written, PRN/LPT1 and AUX/COM1 use host files named by the configuration.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_errors.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr uint8_t ctrlZ = 0x1A;
constexpr std::size_t consoleLineLength = 127;

int32_t handOut(std::string& pending, uint8_t* buffer, uint16_t count) {
  const std::size_t n = std::min<std::size_t>(count, pending.size());
  std::memcpy(buffer, pending.data(), n);
  pending.erase(0, n);
  return static_cast<int32_t>(n);
}

}  // namespace

int Platform::Impl::openDeviceBacking(DeviceKind kind, bool forWriting) {
  const std::string& path = kind == DeviceKind::printer ? config.printerFile : config.auxFile;
  if (path.empty()) return -1;
  const int flags = forWriting ? (O_WRONLY | O_APPEND | O_CREAT) : O_RDONLY;
  return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0644);
}

int32_t Platform::Impl::deviceRead(SystemFile& file, uint8_t* buffer, uint16_t count) {
  switch (file.device) {
    case DeviceKind::console: {
      // Cooked input: a whole edited line, then CR LF; Ctrl-Z ends the input there. When the
      // console has no more input, the read gives Ctrl-Z, so that a copy from CON ends.
      queues.letGoLingering();
      while (consolePending.empty()) {
        std::string line;
        bool interrupted = false;
        if (!console->readLine(line, consoleLineLength, interrupted)) {
          consolePending.assign(1, static_cast<char>(ctrlZ));
          break;
        }
        if (interrupted) {
          console->write("^C\r\n", 4);
          deliverBreak();
          continue;
        }
        console->write("\n", 1);
        const auto end = line.find(static_cast<char>(ctrlZ));
        consolePending = end == std::string::npos ? line + "\r\n" : line.substr(0, end + 1);
      }
      return handOut(consolePending, buffer, count);
    }
    case DeviceKind::auxiliary: {
      UniqueFd fd(openDeviceBacking(DeviceKind::auxiliary, false));
      ssize_t got = -1;
      if (fd.valid()) {
        do {
          got = pread(fd.get(), buffer, count, static_cast<off_t>(auxReadOffset));
        } while (got < 0 && errno == EINTR);
      }
      if (got > 0) {
        auxReadOffset += static_cast<uint64_t>(got);
        return static_cast<int32_t>(got);
      }
      buffer[0] = ctrlZ;  // the line is quiet: the end of the text
      return 1;
    }
    case DeviceKind::printer:
    case DeviceKind::null:
      // Nothing to read: an immediate end of text, so that readers of a device stop.
      buffer[0] = ctrlZ;
      return 1;
    case DeviceKind::none:
      break;
  }
  return fail(errorInvalidHandle);
}

int32_t Platform::Impl::deviceWrite(SystemFile& file, const uint8_t* buffer, uint16_t count) {
  switch (file.device) {
    case DeviceKind::console:
      console->write(reinterpret_cast<const char*>(buffer), count);
      return count;
    case DeviceKind::printer:
    case DeviceKind::auxiliary: {
      if ((file.device == DeviceKind::printer ? config.printerFile : config.auxFile).empty()) return count;
      UniqueFd fd(openDeviceBacking(file.device, true));
      if (!fd.valid()) return fail(errorAccessDenied);
      return static_cast<int32_t>(writeAll(fd.get(), buffer, count));
    }
    case DeviceKind::null:
      return count;
    case DeviceKind::none:
      break;
  }
  return fail(errorInvalidHandle);
}

}  // namespace zebsh::platform
