#include "platform/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/dos_names.h"

namespace zebsh::platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool isLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string joinHost(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

void makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

std::optional<std::string> realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool isWithin(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path.front() == '/';
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

std::vector<HostEntry> visibleEntries(const std::string& directory, const std::string& root) {
  std::vector<HostEntry> entries;
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return entries;
  while (const dirent* item = readdir(dir.get())) {
    const std::string name = item->d_name;
    auto dosName = dosNameOfHostEntry(name);
    if (!dosName) continue;
    const std::string full = joinHost(directory, name);
    if (item->d_type == DT_LNK || (item->d_type == DT_UNKNOWN && isLink(full))) {
      const auto target = realPath(full);
      if (!target || !isWithin(root, *target)) continue;
    }
    entries.push_back({name, std::move(*dosName)});
  }
  // Sorting by DOS name, then host name, makes the first host spelling of a name win every time.
  std::sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) {
    return a.dosName != b.dosName ? a.dosName < b.dosName : a.hostName < b.hostName;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const HostEntry& a, const HostEntry& b) { return a.dosName == b.dosName; }),
                entries.end());
  return entries;
}

std::optional<HostEntry> findEntry(const std::string& directory, const std::string& root,
                                   const std::string& dosName) {
  for (auto& entry : visibleEntries(directory, root)) {
    if (entry.dosName == dosName) return entry;
  }
  return std::nullopt;
}

std::optional<HostInfo> hostInfo(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  HostInfo info;
  info.directory = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  info.writable = (st.st_mode & S_IWUSR) != 0;
  info.size = static_cast<uint64_t>(st.st_size);
  info.modified = st.st_mtim.tv_sec;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  return info;
}

}  // namespace zebsh::platform
