#include "platform/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unordered_map>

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

namespace {

// What a listing of a directory was taken from: the directory's identity and its last change.
struct DirectoryStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};

  bool operator==(const DirectoryStamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

struct RawEntry {
  HostEntry entry;
  bool link = false;
};

struct CachedListing {
  DirectoryStamp stamp;
  bool reusable = false;
  std::vector<RawEntry> raw;  // every 8.3 entry, sorted by DOS name, then host name
  std::shared_ptr<const std::vector<HostEntry>> visible;  // for the root it was made for
  std::string visibleRoot;
};

// A directory changes its time stamp at every change of its entries, but the stamp comes from a
// coarse clock: a change in the same clock tick as the listing would keep the stamp. A listing
// is therefore reused only when it was taken well after the directory's last change, so that
// any later change must carry a later stamp.
constexpr int64_t racyWindowNanoseconds = 50'000'000;
constexpr std::size_t cachedDirectoriesMax = 64;

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::unordered_map<std::string, CachedListing>& listingCache() {
  static std::unordered_map<std::string, CachedListing> cache;
  return cache;
}

std::vector<RawEntry> readListing(const std::string& directory) {
  std::vector<RawEntry> raw;
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return raw;
  while (const dirent* item = readdir(dir.get())) {
    const std::string name = item->d_name;
    auto dosName = dosNameOfHostEntry(name);
    if (!dosName) continue;
    const bool link =
        item->d_type == DT_LNK || (item->d_type == DT_UNKNOWN && isLink(joinHost(directory, name)));
    raw.push_back({{name, std::move(*dosName)}, link});
  }
  // Sorting by DOS name, then host name, makes the first host spelling of a name win every time.
  std::sort(raw.begin(), raw.end(), [](const RawEntry& a, const RawEntry& b) {
    return a.entry.dosName != b.entry.dosName ? a.entry.dosName < b.entry.dosName
                                              : a.entry.hostName < b.entry.hostName;
  });
  return raw;
}

// Links are looked at afresh every time: where a link leads can change without its directory
// changing, and a link that leads out of the drive must never become visible.
std::vector<HostEntry> filterVisible(const std::vector<RawEntry>& raw, const std::string& directory,
                                     const std::string& root) {
  std::vector<HostEntry> entries;
  entries.reserve(raw.size());
  for (const RawEntry& item : raw) {
    if (!entries.empty() && entries.back().dosName == item.entry.dosName) continue;
    if (item.link) {
      const auto target = realPath(joinHost(directory, item.entry.hostName));
      if (!target || !isWithin(root, *target)) continue;
    }
    entries.push_back(item.entry);
  }
  return entries;
}

}  // namespace

VisibleEntries visibleEntries(const std::string& directory, const std::string& root) {
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    listingCache().erase(directory);
    return std::make_shared<const std::vector<HostEntry>>();
  }
  const DirectoryStamp stamp{st.st_dev, st.st_ino, st.st_mtim};
  auto& cache = listingCache();
  auto found = cache.find(directory);
  if (found == cache.end() || !found->second.reusable || !(found->second.stamp == stamp)) {
    if (cache.size() >= cachedDirectoriesMax) cache.clear();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    CachedListing fresh;
    fresh.stamp = stamp;
    fresh.raw = readListing(directory);
    fresh.reusable = nanoseconds(now) - nanoseconds(st.st_mtim) > racyWindowNanoseconds;
    found = cache.insert_or_assign(directory, std::move(fresh)).first;
  }
  CachedListing& listing = found->second;
  const bool anyLink =
      std::any_of(listing.raw.begin(), listing.raw.end(), [](const RawEntry& e) { return e.link; });
  if (anyLink)
    return std::make_shared<const std::vector<HostEntry>>(filterVisible(listing.raw, directory, root));
  if (!listing.visible || listing.visibleRoot != root) {
    listing.visible =
        std::make_shared<const std::vector<HostEntry>>(filterVisible(listing.raw, directory, root));
    listing.visibleRoot = root;
  }
  return listing.visible;
}

std::optional<HostEntry> findEntry(const std::string& directory, const std::string& root,
                                   const std::string& dosName) {
  const VisibleEntries entries = visibleEntries(directory, root);
  const auto at =
      std::lower_bound(entries->begin(), entries->end(), dosName,
                       [](const HostEntry& e, const std::string& name) { return e.dosName < name; });
  if (at != entries->end() && at->dosName == dosName) return *at;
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
