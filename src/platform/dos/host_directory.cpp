#include "platform/dos/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "platform/dos/beneath.h"
#include "platform/dos/change_notices.h"
#include "platform/dos/directory_looks.h"
#include "platform/dos/dos_names.h"

namespace zebsh::platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirectoryStream = std::unique_ptr<DIR, DirCloser>;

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
  // Mostly the whole path is there already, or only its last part is missing.
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return;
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

  bool sameDirectory(const DirectoryStamp& o) const { return device == o.device && inode == o.inode; }
  bool operator==(const DirectoryStamp& o) const {
    return sameDirectory(o) && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

// Every host entry but "." and "..": dosName is its own 8.3 name when it has one (plain), else
// its alias.
struct RawEntry {
  HostEntry entry;
  bool link = false;
  bool plain = true;
  bool regular = false;  // known to be a regular file
};

RawEntry rawEntryOf(const std::string& hostName) {
  auto plain = dosNameOfHostEntry(hostName);
  if (plain) return {{hostName, std::move(*plain)}, false, true};
  return {{hostName, shortAlias(hostName)}, false, false};
}

bool listed(const std::string& hostName) { return hostName != "." && hostName != ".."; }

// By DOS name, then host name: the first host spelling of a name wins every time.
bool entryBefore(const HostEntry& a, const HostEntry& b) {
  const int order = a.dosName.compare(b.dosName);  // one comparison tells both which and whether
  return order != 0 ? order < 0 : a.hostName < b.hostName;
}

bool rawBefore(const RawEntry& a, const RawEntry& b) { return entryBefore(a.entry, b.entry); }

constexpr uint8_t linkKind = 1;   // the entry is a symbolic link
constexpr uint8_t aliasKind = 2;  // the entry has no 8.3 name of its own: it goes by its alias
constexpr uint8_t fileKind = 4;   // the entry is a regular file

uint8_t kindOf(const RawEntry& item, bool regular) {
  return static_cast<uint8_t>((item.link ? linkKind : 0) | (item.plain ? 0 : aliasKind) |
                              (regular ? fileKind : 0));
}

using Entries = std::shared_ptr<HostEntries>;

struct CachedListing {
  DirectoryStamp stamp;
  // Without a watch, a listing is reused only when it was taken well after the directory's last
  // change (see racyWindowNanoseconds).
  bool reusable = false;
  int watch = -1;        // the kernel's watch on the directory, or -1 when there is none
  bool noticed = false;  // entries were brought up to date from notices since stamp was taken
  bool stale = false;    // notices were too many to apply, or lost: read afresh
  std::size_t links = 0;
  std::size_t aliased = 0;      // raw entries that go by an alias
  bool twins = false;           // some DOS name is shared by several raw entries
  std::size_t entriesRead = 0;  // in all the readings of the directory so far
  // Every entry, in rawBefore order, and the kind of each. Without links, aliases and twins
  // these are the very entries DOS sees, handed out as they are: a directory of thousands of
  // files is kept once, not twice.
  Entries raw = std::make_shared<HostEntries>();
  std::vector<uint8_t> kinds;
  Entries visible;  // when raw is not plain: for the root it was made for
  std::string visibleRoot;
  // The directory stamp names, open: it is read again from its start, not opened again, while
  // the directory's path still leads to it. Held open, the directory keeps its number even once
  // removed, so no directory made later at its path can be taken for it.
  DirectoryStream stream;

  bool plain() const { return links == 0 && aliased == 0 && !twins; }
};

// A directory changes its time stamp at every change of its entries, but the stamp comes from a
// coarse clock: a change in the same clock tick as the listing would keep the stamp. A listing
// without a watch is therefore reused only when it was taken well after the directory's last
// change, so that any later change must carry a later stamp.
constexpr int64_t racyWindowNanoseconds = 50'000'000;
constexpr std::size_t cachedDirectoriesMax = 64;

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Watches are not free: once a process has had one, its end costs a child to wait for the
// kernel to retire them (startRetiringWatches), and each change costs a notice. A directory
// is therefore watched only once reading it afresh has cost more than that, by the number of
// entries read; then every later change is cheap. The child shares this process's memory, so it
// costs its end little: a directory being filled by a COPY is watched after about twenty files.
constexpr std::size_t watchWorthEntries = 256;

ChangeNotices& notices() {
  static ChangeNotices instance;
  return instance;
}

using ListingCache = std::unordered_map<std::string, CachedListing>;

ListingCache& listingCache() {
  static ListingCache cache;
  return cache;
}

ListingCache::iterator forget(ListingCache::iterator at) {
  notices().unwatch(at->second.watch);
  return listingCache().erase(at);
}

void forgetAll() {
  for (auto at = listingCache().begin(); at != listingCache().end();) at = forget(at);
}

// Reads the directory from the stream into the listing's raw entries and kinds; expected is
// about how many entries it held before. The entries are put in order by their places, not
// moved about whole.
void readListing(const std::string& directory, DIR* dir, CachedListing& listing, std::size_t expected) {
  std::vector<RawEntry> raw;
  raw.reserve(expected);
  while (const dirent* item = dir ? readdir(dir) : nullptr) {
    const std::string name = item->d_name;
    if (!listed(name)) continue;
    RawEntry entry = rawEntryOf(name);
    entry.link = item->d_type == DT_LNK || (item->d_type == DT_UNKNOWN && isLink(joinHost(directory, name)));
    entry.regular = item->d_type == DT_REG;
    raw.push_back(std::move(entry));
  }
  std::vector<uint32_t> order(raw.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return rawBefore(raw[a], raw[b]); });
  listing.kinds.reserve(raw.size());
  for (const uint32_t at : order) {
    RawEntry& item = raw[at];
    listing.links += item.link ? 1 : 0;
    listing.aliased += item.plain ? 0 : 1;
    listing.twins =
        listing.twins || (!listing.raw->empty() && listing.raw->back().dosName == item.entry.dosName);
    listing.kinds.push_back(kindOf(item, item.regular));
    listing.raw->push_back(std::move(item.entry));
  }
}

// Links are looked at afresh every time: where a link leads can change without its directory
// changing, and a link that leads out of the drive must never become visible. Of host names
// equal but for case the first in byte order keeps the plain name and the others go by their
// aliases. An alias never reaches another entry: one that meets a plain name gives way to it,
// and where two entries still share an alias, neither is reached by it.
HostEntries filterVisible(const CachedListing& listing, const std::string& directory,
                          const DriveRoots& roots) {
  struct Named {
    HostEntry entry;
    bool alias = false;
  };
  std::vector<Named> named;
  named.reserve(listing.raw->size());
  const std::string* lastPlain = nullptr;
  for (std::size_t at = 0; at < listing.raw->size(); ++at) {
    const HostEntry& item = (*listing.raw)[at];
    const uint8_t kind = listing.kinds[at];
    // A link is judged as every open judges it: by where it leads beneath the drive's roots.
    if ((kind & linkKind) && !openConfined(roots, joinHost(directory, item.hostName), O_PATH).valid())
      continue;
    if (kind & aliasKind) {
      named.push_back({item, true});
    } else if (lastPlain != nullptr && *lastPlain == item.dosName) {
      named.push_back({{item.hostName, shortAlias(item.hostName)}, true});
    } else {
      named.push_back({item, false});
      lastPlain = &item.dosName;
    }
  }
  std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
    return a.entry.dosName != b.entry.dosName ? a.entry.dosName < b.entry.dosName : !a.alias && b.alias;
  });
  HostEntries entries;
  for (std::size_t at = 0; at < named.size();) {
    std::size_t end = at + 1;
    while (end < named.size() && named[end].entry.dosName == named[at].entry.dosName) ++end;
    if (!named[at].alias || end - at == 1) entries.push_back(std::move(named[at].entry));
    at = end;
  }
  return entries;
}

// A notice named this host entry: the listing takes it as the directory holds it now. Made here
// (the notice of a file this process has just made) it is known without a look: a regular file.
void refreshName(CachedListing& listing, const std::string& directory, const std::string& hostName,
                 bool madeHere) {
  listing.noticed = true;
  if (!listed(hostName)) return;
  RawEntry item = rawEntryOf(hostName);
  // A list handed out keeps what it showed (a search stepping through it).
  if (listing.raw.use_count() > 1) listing.raw = std::make_shared<HostEntries>(*listing.raw);
  HostEntries& raw = *listing.raw;
  const auto before = [](const HostEntry& a, const RawEntry& b) { return entryBefore(a, b.entry); };
  // A directory filled in order (a COPY of sorted names) grows at its end.
  auto at = raw.empty() || before(raw.back(), item) ? raw.end()
                                                    : std::lower_bound(raw.begin(), raw.end(), item, before);
  auto kind = listing.kinds.begin() + (at - raw.begin());
  if (at != raw.end() && at->hostName == hostName) {
    listing.links -= (*kind & linkKind) ? 1 : 0;
    listing.aliased -= (*kind & aliasKind) ? 1 : 0;
    at = raw.erase(at);
    kind = listing.kinds.erase(kind);
  }
  struct stat st {};
  if (madeHere || lstat(joinHost(directory, hostName).c_str(), &st) == 0) {
    item.link = !madeHere && S_ISLNK(st.st_mode);
    listing.links += item.link ? 1 : 0;
    listing.aliased += item.plain ? 0 : 1;
    const bool twin = (at != raw.begin() && (at - 1)->dosName == item.entry.dosName) ||
                      (at != raw.end() && at->dosName == item.entry.dosName);
    listing.twins = listing.twins || twin;
    listing.kinds.insert(kind, kindOf(item, madeHere || S_ISREG(st.st_mode)));
    raw.insert(at, std::move(item.entry));
  }
  // Links, aliases and names shared by several entries are settled by a whole new list.
  listing.visible.reset();
}

// Each notice costs a step through the listing; past this many for one listing at once, reading
// the directory afresh is cheaper.
constexpr std::size_t noticesApplied = 64;

// Files this process has made in watched directories since the last notices were read.
struct Made {
  std::string directory;
  std::string hostName;
};

std::vector<Made>& madeSinceNotices() {
  static std::vector<Made> made;
  return made;
}

constexpr std::size_t madeKeptMost = 16;

// Whether a notice is the creation of a file this process made: the first creation of that name
// in that directory among the notices read after it was made. One of another process before it
// is taken for it all the same, harmlessly: the creation this process made comes after it in
// the queue, with the removal between, and each of those is looked at.
bool madeHere(const inotify_event& event, const std::string& directory, const std::string& name) {
  if ((event.mask & IN_CREATE) == 0 || (event.mask & IN_ISDIR) != 0) return false;
  std::vector<Made>& made = madeSinceNotices();
  const auto found = std::find_if(made.begin(), made.end(), [&](const Made& item) {
    return item.hostName == name && item.directory == directory;
  });
  if (found == made.end()) return false;
  made.erase(found);
  return true;
}

void applyNotices() {
  ListingCache& cache = listingCache();
  // Notices taken per watch; few directories are watched at once, so a list serves. It keeps its
  // room from one call to the next: notices are read at every listing.
  static std::vector<std::pair<int, std::size_t>> taken;
  taken.clear();
  const auto countTaken = [&](int watch) {
    const auto at =
        std::find_if(taken.begin(), taken.end(), [&](const auto& item) { return item.first == watch; });
    return at != taken.end() ? ++at->second : (taken.emplace_back(watch, 1), std::size_t{1});
  };
  const bool complete = notices().drain([&](const inotify_event& event, const std::string& name) {
    const auto at = std::find_if(cache.begin(), cache.end(),
                                 [&](const auto& item) { return item.second.watch == event.wd; });
    if (at == cache.end()) return;
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
      if (event.mask & IN_IGNORED) at->second.watch = -1;  // the kernel has dropped it already
      forget(at);
    } else if (at->second.stale || countTaken(event.wd) > noticesApplied) {
      at->second.stale = true;
    } else if (!name.empty()) {
      refreshName(at->second, at->first, name, madeHere(event, at->first, name));
    }
  });
  // The notice of each file made came with these: a later one of the same name is another's.
  madeSinceNotices().clear();
  if (!complete) {
    for (auto& item : cache) item.second.stale = true;
  }
}

bool upToDate(const CachedListing& listing, const DirectoryStamp& stamp) {
  if (listing.stale || !listing.stamp.sameDirectory(stamp)) return false;
  // A watched directory whose stamp moved with no notice was changed where notices do not
  // reach (a network file system's other clients): read again.
  if (listing.watch >= 0) return listing.noticed || listing.stamp == stamp;
  return listing.reusable && listing.stamp == stamp;
}

ListingCache::iterator readAfresh(const std::string& directory, const DirectoryStamp& stamp,
                                  ListingCache::iterator old) {
  ListingCache& cache = listingCache();
  CachedListing fresh;
  std::size_t entriesRead = 0;
  std::size_t heldBefore = 0;
  DirectoryStream stream;
  if (old != cache.end()) {
    entriesRead = old->second.entriesRead;
    heldBefore = old->second.raw->size();
    // A watch of the same directory goes on; it has noticed every change since it began. So
    // does its stream: read again from its start, it shows the directory as it is now.
    if (old->second.stamp.sameDirectory(stamp)) {
      fresh.watch = std::exchange(old->second.watch, -1);
      stream = std::move(old->second.stream);
    }
    forget(old);
  } else if (cache.size() >= cachedDirectoriesMax) {
    forgetAll();
  }
  // A new watch comes before the reading, so that a change while the directory is read is noticed.
  if (fresh.watch < 0 && entriesRead >= watchWorthEntries) {
    fresh.watch = notices().watch(directory);
    // The same directory kept under another name has just lost its watch to this one.
    const auto twin = std::find_if(cache.begin(), cache.end(),
                                   [&](const auto& item) { return item.second.watch == fresh.watch; });
    if (fresh.watch >= 0 && twin != cache.end()) cache.erase(twin);
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  fresh.stamp = stamp;
  bool keep = true;
  if (stream) {
    rewinddir(stream.get());
  } else {
    // Kept only when it is the directory the stamp was taken of: the path may lead elsewhere by
    // now, and the next look then finds another directory.
    stream.reset(opendir(directory.c_str()));
    struct stat opened {};
    keep = stream && fstat(dirfd(stream.get()), &opened) == 0 &&
           stamp.sameDirectory({opened.st_dev, opened.st_ino, {}});
  }
  readListing(directory, stream.get(), fresh, heldBefore + 1);
  if (keep) fresh.stream = std::move(stream);
  fresh.entriesRead = entriesRead + fresh.raw->size();
  fresh.reusable = nanoseconds(now) - nanoseconds(stamp.modified) > racyWindowNanoseconds;
  return cache.insert_or_assign(directory, std::move(fresh)).first;
}

}  // namespace

VisibleEntries visibleEntries(const std::string& directory, const DriveRoots& roots) {
  applyNotices();
  ListingCache& cache = listingCache();
  auto found = cache.find(directory);
  struct stat st {};
  const bool looked = takeDirectoryLook(directory, st);
  if ((!looked && stat(directory.c_str(), &st) != 0) || !S_ISDIR(st.st_mode)) {
    if (found != cache.end()) forget(found);
    return std::make_shared<const HostEntries>();
  }
  const DirectoryStamp stamp{st.st_dev, st.st_ino, st.st_mtim};
  if (found != cache.end() && upToDate(found->second, stamp)) {
    found->second.stamp = stamp;
    found->second.noticed = false;
  } else {
    found = readAfresh(directory, stamp, found);
  }
  CachedListing& listing = found->second;
  if (listing.links > 0) return std::make_shared<const HostEntries>(filterVisible(listing, directory, roots));
  if (listing.plain()) return listing.raw;
  // Without links the roots change nothing, but a list made for one drive is kept for that one.
  if (!listing.visible || listing.visibleRoot != roots.own) {
    listing.visible = std::make_shared<HostEntries>(filterVisible(listing, directory, roots));
    listing.visibleRoot = roots.own;
  }
  return listing.visible;
}

void noteFileMade(const std::string& directory, const std::string& hostName) {
  const auto found = listingCache().find(directory);
  if (found == listingCache().end() || found->second.watch < 0) return;
  std::vector<Made>& made = madeSinceNotices();
  if (made.size() >= madeKeptMost) made.erase(made.begin());
  made.push_back({directory, hostName});
}

bool listingWatched(const std::string& directory) {
  applyNotices();
  const auto found = listingCache().find(directory);
  return found != listingCache().end() && found->second.watch >= 0;
}

std::optional<HostEntry> findEntry(const std::string& directory, const DriveRoots& roots,
                                   const std::string& dosName, bool* regularFile) {
  const VisibleEntries entries = visibleEntries(directory, roots);
  const auto at =
      std::lower_bound(entries->begin(), entries->end(), dosName,
                       [](const HostEntry& e, const std::string& name) { return e.dosName < name; });
  if (at == entries->end() || at->dosName != dosName) return std::nullopt;
  if (regularFile != nullptr) {
    // The kinds are known of the listing's own entries, which a plain listing hands out.
    const auto listing = listingCache().find(directory);
    *regularFile = listing != listingCache().end() && listing->second.raw == entries &&
                   (listing->second.kinds[static_cast<std::size_t>(at - entries->begin())] & fileKind) != 0;
  }
  return *at;
}

std::optional<HostInfo> hostInfo(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return hostInfoOf(st);
}

HostInfo hostInfoOf(const struct stat& st) {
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
