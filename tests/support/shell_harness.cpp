/*
 * Collects drives below one temporary directory in a platform configuration, then runs the shell
 * in-process against it. The add functions create the directory or image before they record the
 * drive in config_, and the host file functions find a DOS drive's directory there again. Each run
 * builds a platform from config_, binds it to the host layer, resets the shell state and starts
 * the program, so files on DOS drives carry over from one run to the next.
 */
#include "support/shell_harness.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/startup.h"
#include "host/host.h"
#include "shell/shell_state.h"
#include "support/temp_directory.h"

namespace zebsh::testing {
namespace fs = std::filesystem;

platform::LocalTime harnessClockStart() {
  platform::LocalTime t;
  t.year = 1991;
  t.month = 5;
  t.day = 6;
  // Set by hand, so it must change together with the date.
  t.weekday = 1;
  t.hour = 7;
  t.minute = 8;
  t.second = 9;
  return t;
}

namespace {

// The shell reaches the platform only while the run lasts, however the run ends.
struct HostBinding {
  explicit HostBinding(platform::Platform& platform) { host::bind(&platform, &platform); }
  // Binds null, not an earlier platform, so two bindings must not nest.
  ~HostBinding() { host::bind(nullptr, nullptr); }
  HostBinding(const HostBinding&) = delete;
  HostBinding& operator=(const HostBinding&) = delete;
};

// Bit 20h turns an ASCII capital into its small letter: 'C' (43h) gives 'c' (63h).
std::string lower(char letter) { return std::string(1, static_cast<char>(letter | 0x20)); }

}  // namespace

ShellHarness::ShellHarness() : root_(makeTemporaryDirectory("zebsh-test")) {
  config_.queueDirectory = (root_ / "queues").string();
  config_.printerFile = (root_ / "prn.txt").string();
  config_.auxFile = (root_ / "aux.txt").string();
  config_.currentDrive = 'C';
  addDosDrive('C');
}

ShellHarness::~ShellHarness() { removeTree(root_); }

fs::path ShellHarness::addDosDrive(char letter, const std::string& label) {
  const fs::path directory = root_ / lower(letter);
  fs::create_directories(directory);
  auto& drives = config_.dosDrives;
  // A letter added again replaces its entry: addDosDrive('C', "WORK") relabels the constructor's
  // drive and keeps the files in its directory.
  std::erase_if(drives,
                [letter](const platform::DosDriveSpec& d) { return (d.letter | 0x20) == (letter | 0x20); });
  drives.push_back({static_cast<char>(letter & ~0x20), directory.string(), label, false});
  return directory;
}

fs::path ShellHarness::addZebDrive(char letter, const std::string& format, const std::string& label,
                                   bool stamps) {
  const platform::ZebGeometry* geometry = platform::findFormat(format);
  if (geometry == nullptr) throw std::runtime_error("unknown ZEB format " + format);
  const fs::path image = root_ / (lower(letter) + ".img");
  fs::remove(image);
  const std::string made = platform::makeImage(image.string(), *geometry, label, !stamps);
  // An empty string means success; otherwise it is the error text, thrown before the drive is
  // recorded.
  if (!made.empty()) throw std::runtime_error(made);
  platform::ZebDriveSpec spec;
  spec.letter = static_cast<char>(letter & ~0x20);
  spec.options.imagePath = image.string();
  spec.options.geometry = *geometry;
  config_.zebDrives.push_back(spec);
  return image;
}

fs::path ShellHarness::addZebImage(char letter, const fs::path& image, const std::string& format) {
  const platform::ZebGeometry* geometry = platform::findFormat(format);
  if (geometry == nullptr) throw std::runtime_error("unknown ZEB format " + format);
  const fs::path copy = root_ / (lower(letter) + ".img");
  fs::copy_file(image, copy, fs::copy_options::overwrite_existing);
  // The copy takes over the source's permissions, so a read-only fixture would give an image its
  // owner cannot write.
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  platform::ZebDriveSpec spec;
  spec.letter = static_cast<char>(letter & ~0x20);
  spec.options.imagePath = copy.string();
  spec.options.geometry = *geometry;
  config_.zebDrives.push_back(spec);
  return copy;
}

// Matches the letter in either case among DOS drives only, so a ZEB drive's letter throws.
fs::path ShellHarness::hostPath(char letter, const std::string& relativePath) const {
  for (const auto& d : config_.dosDrives) {
    if ((d.letter | 0x20) == (letter | 0x20))
      return relativePath.empty() ? fs::path(d.hostDirectory) : fs::path(d.hostDirectory) / relativePath;
  }
  throw std::runtime_error(std::string("no DOS drive ") + letter);
}

void ShellHarness::writeHostFile(char letter, const std::string& relativePath, const std::string& bytes) {
  const fs::path path = hostPath(letter, relativePath);
  // Lets a test write "sub/a.txt" without making "sub" first.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ShellHarness::readHostFile(char letter, const std::string& relativePath) const {
  const fs::path path = hostPath(letter, relativePath);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read host file " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

RunResult ShellHarness::run(const std::string& tail, const std::string& input) {
  return run(tail, std::make_unique<platform::ScriptedConsole>(input));
}

RunResult ShellHarness::run(const std::string& tail, std::unique_ptr<platform::ScriptedConsole> console) {
  // Taken before the move hands the console over; output() is read through it below while the
  // platform still exists.
  platform::ScriptedConsole& scripted = *console;
  platform::Platform platform(config_, std::move(console), platform::makeFixedClock(harnessClockStart()));
  RunResult result;
  {
    HostBinding binding(platform);
    // The shell's exit arrives as a ProcessExit exception. If programStart returns instead,
    // exitCode stays -1; other exceptions reach the test after the binding is undone.
    try {
      zebsh::resetShellState();
      zebsh::programStart(tail.c_str());
    } catch (const platform::ProcessExit& exit) {
      result.exitCode = exit.code;
    }
  }
  result.output = scripted.output();
  return result;
}

// The exit code is dropped, so a test that needs it calls run itself.
std::string ShellHarness::command(const std::string& commandLine) { return run("/C " + commandLine).output; }

fs::path fixturePath(const std::string& relative) { return fs::path(ZEBSH_FIXTURE_DIR) / relative; }

}  // namespace zebsh::testing
