// Runs every case of tests/golden/*.case against the built zebsh: a fresh directory per case,
// the case's drives and files, its input on standard input, then the exact output bytes, the
// exit code and the host files compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/zeb/disk_image.h"
#include "support/temp_directory.h"
#include "transcript_case.h"

namespace zebsh::testing {
namespace {

namespace fs = std::filesystem;

// The parameter of one test: a parsed case, or the error of a file that gave none.
struct Loaded {
  TranscriptCase c;
  std::string error;  // a case file that does not parse
};

// GoogleTest finds this by argument lookup when it prints a parameter; otherwise it would dump the
// bytes of the struct.
void PrintTo(const Loaded& loaded, std::ostream* out) { *out << loaded.c.file << ":" << loaded.c.line; }

std::vector<Loaded> loadAll() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(ZEBSH_SOURCE_DIR) / "tests" / "golden")) {
    if (entry.path().extension() == ".case") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the index in each test name stable between runs
  // on the same files.
  std::sort(files.begin(), files.end());
  std::vector<Loaded> all;
  for (const auto& file : files) {
    try {
      for (auto& c : parseCases(readFile(file), file.filename().string())) all.push_back({std::move(c), {}});
    } catch (const std::runtime_error& e) {
      // One bad line loses all cases of its file, so a placeholder takes their place and fails as
      // a test of its own, while the other files still run.
      Loaded broken;
      broken.c.name = "unreadable";
      broken.c.file = file.filename().string();
      broken.error = e.what();
      all.push_back(std::move(broken));
    }
  }
  return all;
}

// Quotes a word for the POSIX shell. Inside single quotes only the quote itself is special, so it
// closes, adds an escaped quote and reopens: it's becomes 'it'\''s'. An empty word becomes '' and
// still counts as an argument.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string replaceRoot(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

// GoogleTest builds a new fixture object for each case, so each gets its own directory, removed
// again even when an assertion fails.
class Transcript : public ::testing::TestWithParam<Loaded> {
 protected:
  Transcript() : root_(makeTemporaryDirectory("zebsh-transcript")) {}
  ~Transcript() override { removeTree(root_); }

  fs::path hostPathOf(const std::string& drivePath) const {
    // "C:\DIR/NAME.TXT" becomes drive-c/DIR/NAME.TXT below root_, and "C:" alone the drive's
    // directory. Leading slashes must go, because joining an absolute path would discard root_.
    std::string rest = drivePath.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return root_ / ("drive-" + std::string(1, static_cast<char>(drivePath[0] | 0x20))) / rest;
  }

  // The host file a DOS name stands for afterwards: each component matched without regard to
  // case, as DOS matches names (new files get lower-case host names).
  fs::path existingHostPath(const std::string& drivePath) const {
    const fs::path wanted = hostPathOf(drivePath);
    fs::path found = root_ / ("drive-" + std::string(1, static_cast<char>(drivePath[0] | 0x20)));
    // The range is computed once, while found is still the drive's directory, so found can move
    // down a level with each component.
    for (const auto& part : fs::relative(wanted, found)) {
      fs::path next = found / part;
      std::error_code ignored;
      // An exact name wins over a scan. If the scan finds nothing either, next keeps the wanted
      // name, and the caller's exists check then reports it as missing.
      if (!fs::exists(next, ignored) && fs::is_directory(found, ignored)) {
        for (const auto& entry : fs::directory_iterator(found, ignored)) {
          if (sameIgnoringCase(entry.path().filename().string(), part.string())) next = entry.path();
        }
      }
      found = next;
    }
    return found;
  }

  static bool sameIgnoringCase(const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts matter since tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  }

  fs::path root_;
};

TEST_P(Transcript, Matches) {
  const Loaded& loaded = GetParam();
  ASSERT_TRUE(loaded.error.empty()) << loaded.error;
  const TranscriptCase& c = loaded.c;
  SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + ": " + c.name);

  std::vector<std::string> args = {ZEBSH_BINARY, "--host-dir", (root_ / "queues").string()};
  // A fixed clock keeps dates and times in the output repeatable, unless the case sets its own.
  if (std::find(c.options.begin(), c.options.end(), "--clock") == c.options.end()) {
    args.insert(args.end(), {"--clock", "1991-05-06T07:08:09"});
  }
  std::vector<DriveSetup> drives = c.drives;
  // The defaults of DriveSetup describe a plain writable C: directory drive.
  if (drives.empty()) drives.push_back(DriveSetup{});
  for (const DriveSetup& d : drives) {
    const std::string letter(1, d.letter);
    if (d.kind == DriveSetup::Kind::dos) {
      const fs::path dir = hostPathOf(letter + ":");
      fs::create_directories(dir);
      std::string spec = letter + "=" + dir.string();
      if (!d.label.empty()) spec += ",label=" + d.label;
      if (d.readOnly) spec += ",ro";
      args.insert(args.end(), {"--drive", spec});
      continue;
    }
    const fs::path image = root_ / (letter + ".img");
    if (d.kind == DriveSetup::Kind::zeb) {
      const platform::ZebGeometry* format = platform::findFormat(d.format);
      ASSERT_NE(format, nullptr) << "unknown format " << d.format;
      ASSERT_EQ(platform::makeImage(image.string(), *format, d.label, !d.stamps), "");
    } else {
      // The run works on a copy, so the fixture stays unchanged. The copy takes over the
      // permissions of the source, so owner write is added in case the fixture is read-only.
      fs::copy_file(fs::path(ZEBSH_FIXTURE_DIR) / d.fixture, image);
      fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
    std::string spec = letter + "=" + image.string() + ",format=" + d.format + (d.readOnly ? ",ro" : "");
    for (const std::string& fault : d.faults) spec += "," + fault;
    args.insert(args.end(), {"--zeb", spec});
  }
  if (c.current != 0) args.insert(args.end(), {"--current", std::string(1, c.current)});
  for (const auto& option : c.options) args.push_back(replaceRoot(option, root_.string()));
  // The tail is passed as a single argument, even when empty, with its spacing intact.
  args.insert(args.end(), {"--", c.tail});
  for (const HostFile& f : c.before) {
    const fs::path path = hostPathOf(f.drivePath);
    fs::create_directories(path.parent_path());
    // Binary mode keeps the CR LF ends as parsed, and the temporary stream is closed at the end of
    // the statement, before the command starts.
    std::ofstream(path, std::ios::binary) << *f.bytes;
  }
  std::ofstream(root_ / "input", std::ios::binary) << c.input;

  // Home and data directories point into the run's directory, so settings of the user running the
  // tests have no effect. A run that hangs is ended after 30 seconds and shows up as a wrong exit
  // code.
  std::string command = "cd " + quoted(root_.string()) + " && HOME=" + quoted((root_ / "home").string()) +
                        " XDG_DATA_HOME=" + quoted((root_ / "data").string()) +
                        " XDG_RUNTIME_DIR=" + quoted((root_ / "run").string()) + " timeout 30";
  for (const auto& arg : args) command += " " + quoted(arg);
  command += " < input > output 2> errors; echo $? > status";
  // The last command is the echo, so 0 here says nothing about how zebsh ended; its exit code is
  // read from the status file below.
  ASSERT_EQ(std::system(command.c_str()), 0);

  const std::string output = readFile(root_ / "output");
  // EXPECT rather than ASSERT, so a wrong exit code still lets the output and files be compared.
  EXPECT_EQ(std::stoi(readFile(root_ / "status")), c.exitCode)
      << "standard error: " << readFile(root_ / "errors");
  if (c.outputGiven) {
    EXPECT_TRUE(matchOutput(c.output, output)) << "expected:\n"
                                               << visible(c.output) << "\nactual:\n"
                                               << visible(output);
  }
  if (c.errorsGiven) {
    const std::string errors = readFile(root_ / "errors");
    EXPECT_TRUE(matchOutput(c.errors, errors)) << "expected on standard error:\n"
                                               << visible(c.errors) << "\nactual:\n"
                                               << visible(errors);
  }
  for (const HostFile& f : c.after) {
    const fs::path path = existingHostPath(f.drivePath);
    if (!f.bytes) {
      EXPECT_FALSE(fs::exists(path)) << f.drivePath << " should be absent";
    } else {
      // Stops here, as there would be no contents to compare.
      ASSERT_TRUE(fs::exists(path)) << f.drivePath << " is missing";
      const std::string bytes = readFile(path);
      EXPECT_EQ(bytes, *f.bytes) << f.drivePath << "\nexpected:\n"
                                 << visible(*f.bytes) << "\nactual:\n"
                                 << visible(bytes);
    }
  }
}

// Test names may hold only letters, digits and underscores and must be unique, which the index
// ensures: case "wide list" at index 7 of dir.case becomes dir_7_wide_list.
std::string caseName(const ::testing::TestParamInfo<Loaded>& info) {
  std::string name = fs::path(info.param.c.file).stem().string() + "_" + std::to_string(info.index) + "_" +
                     info.param.c.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, Transcript, ::testing::ValuesIn(loadAll()), caseName);

}  // namespace
}  // namespace zebsh::testing
