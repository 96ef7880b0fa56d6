// The history of command lines in a file of the data directory: one line per command, as the
// bytes typed. Every session adds its lines at the end (one write each, with O_APPEND), so two
// sessions that share the file both keep theirs; a session reads the latest lines at its start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zebsh::platform {

class LineHistoryFile {
 public:
  // No file when path is empty: nothing is read or kept.
  explicit LineHistoryFile(std::string path) : path_(std::move(path)) {}

  // The last keep lines of the file, oldest first. When the file holds far more, it is cut to
  // those (a line another session adds meanwhile may be lost then, once in a long while).
  std::vector<std::string> load(std::size_t keep) const;
  void append(const std::string& line) const;

 private:
  std::string path_;
};

}  // namespace zebsh::platform
