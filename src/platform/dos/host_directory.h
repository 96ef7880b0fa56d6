// The host file system under a DOS drive: which entries DOS sees, and whether a host path stays
// inside the drive's root. Every lookup of a DOS name goes through visibleEntries, so the same
// host entry answers to a name everywhere.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zebsh::platform {

// Where a drive's paths are confined: its own root (canonical), reached beneath the root of the
// drive that serves it (the same root for a drive that is not assigned).
struct DriveRoots {
  const std::string& serving;
  const std::string& own;
};

struct HostEntry {
  std::string hostName;  // as on the host
  std::string dosName;   // "NAME.EXT", upper case
};

// The entries of a host directory that DOS can see, sorted by DOS name: each under its 8.3 name
// or its alias (see filterVisible for which), and no symbolic link whose target is missing or
// cannot be reached beneath the drive's roots. Listings are kept between calls while the directory
// is unchanged, so a search that steps through a directory does not read it again each step, and
// a directory that changes often is watched, so that a change costs only the entries it touched.
// A deque: a listing kept up to date one entry at a time grows in small pieces, never holding an
// old copy and a new one side by side.
using HostEntries = std::deque<HostEntry>;
using VisibleEntries = std::shared_ptr<const HostEntries>;
VisibleEntries visibleEntries(const std::string& directory, const DriveRoots& roots);

// Whether the kept listing of the directory is brought up to date from the kernel's notices of
// its changes, rather than read again after each change: so it is once reading it afresh has cost
// more than watching it does.
bool listingWatched(const std::string& directory);

// This process has just made a regular file of that host name in directory (O_CREAT|O_EXCL):
// the notice of its creation needs no look at the entry.
void noteFileMade(const std::string& directory, const std::string& hostName);

// The entry of directory that answers to a canonical DOS name, if any; regularFile, when given,
// tells whether the listing saw it as a regular file (no link; false when it cannot tell).
std::optional<HostEntry> findEntry(const std::string& directory, const DriveRoots& roots,
                                   const std::string& dosName, bool* regularFile = nullptr);

// The absolute path with every link resolved, or nothing when it does not exist.
std::optional<std::string> realPath(const std::string& path);
// True when path (already resolved) is root or lies below it.
bool isWithin(const std::string& root, const std::string& path);

struct HostInfo {
  bool directory = false;
  bool regular = false;
  bool writable = false;  // the owner's write permission: DOS read-only is its absence
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since the epoch
  uint64_t device = 0;
  uint64_t inode = 0;
};

std::optional<HostInfo> hostInfo(const std::string& path);
HostInfo hostInfoOf(const struct stat& st);

std::string joinHost(const std::string& directory, const std::string& name);

// Makes the directory and those above it that are missing, for the user only.
void makeDirectories(const std::string& path);

}  // namespace zebsh::platform
