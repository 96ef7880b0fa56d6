#include "platform/terminal/line_history.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <deque>
#include <fstream>

#include "platform/base/unique_fd.h"

namespace zebsh::platform {
namespace {

// The file is cut back to what a session reads once it holds this many times as much.
constexpr std::size_t growthBeforeCut = 4;

}  // namespace

std::vector<std::string> LineHistoryFile::load(std::size_t keep) const {
  if (path_.empty() || keep == 0) return {};
  std::ifstream in(path_, std::ios::binary);
  std::deque<std::string> last;
  std::size_t total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line == "_HiStOrY_V2_") continue;  // the mark of files the older editor wrote
    ++total;
    last.push_back(std::move(line));
    if (last.size() > keep) last.pop_front();
  }
  std::vector<std::string> lines(last.begin(), last.end());
  if (total > keep * growthBeforeCut) {
    // Written aside and renamed over the file: a reader never sees half of it.
    const std::string fresh = path_ + ".new";
    {
      std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
      for (const auto& line : lines) out << line << '\n';
    }
    ::rename(fresh.c_str(), path_.c_str());
  }
  return lines;
}

void LineHistoryFile::append(const std::string& line) const {
  if (path_.empty() || line.empty()) return;
  UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return;  // no history then; the session goes on
  const std::string record = line + "\n";
  writeAll(fd.get(), record.data(), record.size());
}

}  // namespace zebsh::platform
