/*
 * Turns one image argument into report text and an exit code, going from argument to file, format
 * and directory and stopping at the first stage that fails. Failures before the image is open
 * replace out with a single message; from the Image line on text is appended, so a later stop
 * keeps what was gathered. The geometry settled in the format stage governs both the directory
 * reading and the space figures.
 */
#include "platform/zeb/check_report.h"

#include <set>

#include "platform/zeb/image_check.h"

namespace zebsh::platform {

namespace {

std::string geometryLine(const ZebGeometry& g) {
  return "sector=" + std::to_string(g.sectorSize) + " spt=" + std::to_string(g.sectorsPerTrack) +
         " tracks=" + std::to_string(g.tracks) + " reserved=" + std::to_string(g.reservedTracks) +
         " block=" + std::to_string(g.blockSize) + " entries=" + std::to_string(g.directoryEntries) +
         " skew=" + std::to_string(g.skew) + (g.offset != 0 ? " offset=" + std::to_string(g.offset) : "");
}

// Multiplies before dividing, so only the final fraction of a KiB is dropped: 3 blocks of 512
// bytes show as 1 KiB.
std::string kib(uint64_t blocks, const ZebGeometry& g) {
  return std::to_string(blocks) + " blocks (" + std::to_string(blocks * g.blockSize / 1024) + " KiB)";
}

void describe(const DirectoryReading& reading, const ZebGeometry& g, std::string& out) {
  out += "Geometry:  " + geometryLine(g) + "\n";
  out += "Label:     " + (reading.label.empty() ? std::string("none") : reading.label) + "\n";
  out += std::string("Stamps:    ") + (reading.stamps ? "yes" : "no") + "\n";
  // Files are keyed by user and name, so a user with many files recurs; the set leaves each number
  // once, in ascending order.
  std::set<unsigned> users;
  for (const auto& [key, summary] : reading.files) users.insert(key.first);
  std::string userList;
  for (unsigned u : users) userList += (userList.empty() ? "" : ", ") + std::to_string(u);
  out += "Users:     " + (userList.empty() ? std::string("none") : userList) + "\n";
  out += "Files:     " + std::to_string(reading.files.size()) + "\n";
  for (const auto& [key, summary] : reading.files)
    out += "  " + std::to_string(key.first) + ":" + key.second + "  " + std::to_string(summary.bytes) +
           " bytes, " + std::to_string(summary.entries) + (summary.entries == 1 ? " entry" : " entries") +
           "\n";
  // Blocks are numbered from 0, hence the + 1, widened first so that it cannot wrap. With highest
  // block 242 and 2 directory blocks there are 241 data blocks; 100 used leave 141 free. The
  // subtraction is unsigned, so used must not exceed dataBlocks.
  const uint64_t dataBlocks = uint64_t{g.highestBlock()} + 1 - g.directoryBlocks();
  const uint64_t used = reading.blocks.size();  // each named once, inside the data area
  out += "Used:      " + kib(used, g) + "\nFree:      " + kib(dataBlocks - used, g) + "\n";
}

}  // namespace

int checkImage(const std::string& argument, std::string& out) {
  char letter = 0;
  ZebDriveOptions options;
  // The drive option parser expects a letter, so a fixed A= is put in front; the letter is not
  // used afterwards.
  if (std::string problem = parseZebDriveOption("A=" + argument, letter, options); !problem.empty()) {
    out = problem;
    return checkBadCommandLine;
  }
  options.readOnly = true;
  if (!options.faults.empty()) {
    out = "--check reads the image as it is: fault= has no place here";
    return checkBadCommandLine;
  }
  const std::string& path = options.imagePath;
  if (!pathIdentity(path)) {
    out = "ZEB image " + path + " does not exist";
    return checkBadCommandLine;
  }
  std::string error;
  const ImageFile file = ImageFile::open(path, ImageFile::Access::readOnly, error);
  // The identity is asked for only once the file is open, so one test covers both a failed open
  // and a failed identity; error may be empty in the second case.
  const auto identity = file.isOpen() ? file.identity() : std::nullopt;
  if (!identity) {
    out = "cannot open ZEB image " + path + (error.empty() ? "" : ": " + error);
    return checkBadCommandLine;
  }
  out = "Image:     " + path + " (" + std::to_string(identity->size) + " bytes)\n";
  ZebGeometry g = options.geometry;
  // A geometry in the argument is taken as it stands, with no other format tried.
  if (options.geometryGiven) {
    out += "Format:    " + g.name + ", as given\n";
  } else {
    const Recognition found = recogniseFormat(file, identity->size, options);
    if (found.chosen < 0) {
      out += "Format:    none found: " + found.reason + "\n";
      for (const FormatTrial& trial : found.trials)
        out += "  " + trial.geometry.name + ": " + (trial.failure.empty() ? "fits" : trial.failure) + "\n";
      return checkInconsistent;
    }
    g = found.trials[found.chosen].geometry;
    out += "Format:    " + g.name + ", " + found.reason + "\n";
    // Formats ruled out by size alone are left out here; those listed had the right size and
    // failed on something else.
    for (const FormatTrial& trial : found.trials)
      if (trial.sizeFits && !trial.failure.empty())
        out += "  not " + trial.geometry.name + ": " + trial.failure + "\n";
  }
  const DirectoryReading reading = readDirectory(file, g, FileSummaries::made);
  if (!reading.readable) {
    out += "Its directory cannot be read\n";
    return checkInconsistent;
  }
  describe(reading, g, out);
  if (reading.findings.empty()) {
    out += "Consistent: no faults found\n";
    return checkConsistent;
  }
  out += "Inconsistencies: " + std::to_string(reading.findings.size()) + "\n";
  for (const DirectoryFinding& finding : reading.findings) out += "  " + finding.text + "\n";
  return checkInconsistent;
}

}  // namespace zebsh::platform
