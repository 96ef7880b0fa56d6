// Transcript cases: a drive setup, console input, the exact output expected (with holes) and
// the host files expected afterwards. The format is described in tests/golden/README.md.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zebsh::testing {

struct DriveSetup {
  char letter = 'C';
  enum class Kind { dos, zeb, image } kind = Kind::dos;
  std::string label;
  bool readOnly = false;
  std::string format;               // zeb and image
  bool stamps = true;               // zeb
  std::string fixture;              // image: path below tests/fixtures
  std::vector<std::string> faults;  // zeb and image: the drive option's fault= settings
};

struct HostFile {
  std::string drivePath;             // "C:DIR/NAME.TXT" (host names, "/" or "\" between them)
  std::optional<std::string> bytes;  // nothing: the file must be absent
};

struct TranscriptCase {
  std::string name;
  std::string file;
  int line = 0;
  std::vector<DriveSetup> drives;  // C: unless the case names drives
  char current = 0;
  std::vector<std::string> options;  // further zebsh options; {root} is the run's directory
  std::string tail;
  std::string input;
  std::string output;  // holes as the hole marker, see matchOutput
  bool outputGiven = false;
  std::string errors;  // standard error, lines ending in LF; holes as in output
  bool errorsGiven = false;
  std::vector<HostFile> before, after;
  int exitCode = 0;
};

// Parses the cases of one file; throws std::runtime_error naming the file and line of a fault.
std::vector<TranscriptCase> parseCases(const std::string& text, const std::string& fileName);

// Exact comparison, except that each hole in expected matches any run of bytes.
bool matchOutput(const std::string& expected, const std::string& actual);

// Bytes shown with their control characters written out (\r, \n, \xHH), for failure messages.
std::string visible(const std::string& bytes);

// What the parser puts where a case writes {{*}}.
extern const char holeMarker;

}  // namespace zebsh::testing
