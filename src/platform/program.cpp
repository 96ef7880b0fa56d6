// The zebsh program: its command line, the default drives, and the run of a shell (given by
// main, as the host knows no shell) on a platform built from them.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/host.h"
#include "host/run_report.h"
#include "platform/base/retired_watches.h"
#include "platform/base/standard_descriptors.h"
#include "platform/base/unique_fd.h"
#include "platform/command_line.h"
#include "platform/dos/host_directory.h"
#include "platform/platform.h"
#include "platform/queues.h"
#include "platform/terminal/buffered_console.h"
#include "platform/zeb/check_report.h"
#include "platform/zeb/disk_image.h"

namespace zebsh::platform {
namespace {

constexpr int exitUsage = 2;
constexpr int exitFailure = 1;

// The program's own text, written directly: no stream library is set up for it at every start.
void print(int fd, const std::string& text) { writeAll(fd, text.data(), text.size()); }
// A message of the program's own on standard error.
void note(const std::string& text) { print(STDERR_FILENO, "zebsh: " + text + "\n"); }

std::string currentHostDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

enum class DefaultImage { missing, free, mountedWritableElsewhere };

// Whether the image is there, and whether another process holds its writer's lock. One that
// cannot be opened for writing counts as free: its mount says what is wrong.
DefaultImage lookAtDefaultImage(const std::string& image) {
  const UniqueFd fd(::open(image.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return errno == ENOENT ? DefaultImage::missing : DefaultImage::free;
  int result;
  do {
    result = flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result != 0 && errno == EWOULDBLOCK ? DefaultImage::mountedWritableElsewhere : DefaultImage::free;
}

int runOnPlatform(Platform& platform, ShellStart start, const std::string& tail) {
  for (const auto& message : platform.startMessages()) note(message);
  host::bind(&platform, &platform);
  host::bindNoteSink([](const char* text) { note(text); });
  int code = 0;
  try {
    start(tail.c_str());
  } catch (const ProcessExit& exit) {
    code = exit.code;
  }
  host::bind(nullptr, nullptr);
  host::bindNoteSink(nullptr);
  // The shell's last message may have no line end: the Linux shell's prompt starts afresh.
  platform.console().endLine();
  if (platform.consoleTokenRefused()) {
    note("another zebsh holds the console of the host directory " + platform.queueDirectory() +
         "; give this one another with --host-dir DIR");
  }
  return code;
}

int runShell(ShellStart start, PlatformConfig config, const std::string& tail, const std::string& historyFile,
             std::unique_ptr<Clock> clock) {
  // A terminal is shown each line as it ends; a file or pipe gets the output in large blocks.
  const bool terminalOutput = isatty(STDOUT_FILENO) != 0;
  auto console =
      std::make_unique<BufferedConsole>(makeTerminalConsole(historyFile, terminalOutput), terminalOutput,
                                        terminalOutput || BufferedConsole::watchedAsWritten(STDOUT_FILENO));
  int code = 0;
  {
    Platform platform(std::move(config), std::move(console), std::move(clock));
    code = runOnPlatform(platform, start, tail);
    // Each end below waits for another processor: begun side by side, they overlap. The lock's
    // helper is bid to end first. The child that retires the watches starts before the
    // platform goes, while its images' watches are still open: their retirement is then the
    // child's, and closing them in the platform's end is not the last reference the kernel
    // waits on.
    platform.windDown();
    startRetiringWatches();
  }
  finishRetiringWatches();
  return code;
}

}  // namespace

std::string userDataDirectory() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    return std::string(data) + "/zebsh";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.local/share/zebsh";
}

int runProgram(int argc, char** argv, ShellStart start) {
  openClosedStandardDescriptors();
  CommandLine line;
  const std::string error = parseCommandLine(argc, argv, line);
  if (!error.empty()) {
    note(error + "\nTry 'zebsh --help'.");
    return exitUsage;
  }
  if (!line.text.empty()) {
    print(STDOUT_FILENO, line.text);
    return 0;
  }
  if (!line.imageToCheck.empty()) {
    std::string report;
    const int code = checkImage(line.imageToCheck, report);
    if (code == checkBadCommandLine)
      note(report);
    else
      print(STDOUT_FILENO, report);
    return code;
  }
  for (const std::string& warning : line.warnings) note("warning: " + warning);
  if (!line.imageToMake.empty()) {
    const std::string made =
        makeImage(line.imageToMake, line.imageGeometry, line.imageLabel, line.imageNoStamps);
    if (!made.empty()) {
      note(made);
      return exitFailure;
    }
    return 0;
  }
  const std::string data = userDataDirectory();
  makeDirectories(data);
  PlatformConfig& config = line.config;
  if (config.dosDrives.empty() && config.zebDrives.empty()) {
    // The default drives: C: on the current directory, A: on the user's own ZEB disk.
    config.dosDrives.push_back({'C', currentHostDirectory(), "", false});
    ZebDriveSpec a;
    a.letter = 'A';
    a.options.imagePath = data + "/a.img";
    const ZebGeometry* format = findFormat("8in-sssd");
    if (format == nullptr) {
      note("the default ZEB format 8in-sssd is unknown");
      return exitFailure;
    }
    a.options.geometry = *format;
    const DefaultImage image = lookAtDefaultImage(a.options.imagePath);
    if (image == DefaultImage::missing) {
      const std::string made = makeImage(a.options.imagePath, a.options.geometry, "ZEBSH", false);
      if (!made.empty()) note(made);
    } else if (image == DefaultImage::mountedWritableElsewhere) {
      // Running beside another zebsh on the defaults is ordinary: this one reads the disk.
      a.options.readOnly = true;
      note("A: " + a.options.imagePath + " is mounted writable by another zebsh; here it is read-only");
    }
    config.zebDrives.push_back(a);
  }
  if (!line.currentGiven) {
    bool haveC = false;
    for (const auto& d : config.dosDrives) haveC = haveC || (d.letter | 0x20) == 'c';
    if (!haveC)
      config.currentDrive =
          config.dosDrives.empty() ? config.zebDrives.front().letter : config.dosDrives.front().letter;
  }
  if (config.printerFile.empty()) config.printerFile = data + "/prn.txt";
  if (config.auxFile.empty()) config.auxFile = data + "/aux.txt";
  // Without a host directory given, this process has one of its own: nothing is shared, so any
  // number of zebsh run side by side. The platform makes it when a file first needs it.
  if (config.queueDirectory.empty()) {
    config.queueDirectory = defaultQueueDirectory();
    config.queueDirectoryPrivate = true;
  }
  std::unique_ptr<Clock> clock = makeSystemClock(line.clockGiven ? &line.clockStart : nullptr);
  int code = runShell(start, std::move(config), line.tail, data + "/history", std::move(clock));
  // Codes other than 0 keep their meaning; a run that ended well but reported a failure is one.
  if (line.errorExit && code == 0 && host::failureNoted()) code = exitFailure;
  return code;
}

}  // namespace zebsh::platform
