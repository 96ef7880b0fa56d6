// Directory searches (4Eh/4Fh). The record at the transfer address holds the number of the
// search in the platform's table, so that several searches can run at once; a search goes on
// after the last name it reported, so entries deleted between two calls skip nothing.
#include <algorithm>
#include <cstring>
#include <optional>

#include "host/host.h"
#include "platform/dos/canonical_paths.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr std::size_t searchSlots = 32;
constexpr uint8_t platformSearchMark = 0x80;  // record byte 2 of a search the platform runs
constexpr uint8_t selectableBits = attrHidden | attrSystem | attrDirectory;

// Sort keys put "." and ".." before every name.
const std::string dotKey = "\x01";
const std::string dotDotKey = "\x02";

struct Found {
  std::string name;
  uint8_t attributes = 0;
  host::FileStamp stamp;
  uint32_t size = 0;
};

void fillRecord(uint8_t* record, const Found& found) {
  std::memset(record + 21, 0, host::searchRecordSize - 21);
  record[21] = found.attributes;
  host::pokeWord(record + 22, found.stamp.time);
  host::pokeWord(record + 24, found.stamp.date);
  host::pokeWord(record + 26, static_cast<uint16_t>(found.size & 0xFFFF));
  host::pokeWord(record + 28, static_cast<uint16_t>(found.size >> 16));
  std::memcpy(record + 30, found.name.c_str(), std::min<std::size_t>(found.name.size(), 12));
}

void fillState(uint8_t* record, const SearchState& state, uint16_t slot) {
  std::memset(record, 0, 21);
  record[0] = state.attributes;
  record[1] = static_cast<uint8_t>(state.drive + 1);
  record[2] = platformSearchMark;
  std::memcpy(record + 3, state.pattern.data(), state.pattern.size());
  host::pokeWord(record + 14, slot);
  host::pokeWord(record + 16, state.generation);
}

// The label as a search reports it: eleven characters at most, a "." after the eighth.
std::string labelName(const std::string& label) {
  std::string name;
  for (std::size_t i = 0; i < label.size() && i < 11; ++i) {
    if (i == 8) name.push_back('.');
    const char c = label[i];
    name.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  }
  return name;
}

Found describe(Platform::Impl& p, const std::string& name, const std::string& hostPath,
               const std::optional<HostInfo>& info) {
  Found found;
  found.name = name;
  if (info) {
    found.attributes = p.dosAttributes(hostPath, *info);
    found.stamp = stampOfHostTime(info->modified);
    found.size = info->directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(info->size, 0xFFFFFFFFu));
    // A file open for writing gets its time when it is closed (a listing redirected into its
    // own directory, say): until then it shows that time, not the host's.
    for (const SystemFile& open : p.files) {
      if (open.references > 0 && open.fd.valid() && open.hostDevice == info->device &&
          open.hostInode == info->inode && (open.written || open.stamp)) {
        found.stamp = open.stamp ? *open.stamp : p.stampNow();
        break;
      }
    }
  }
  return found;
}

Found describe(Platform::Impl& p, const std::string& name, const std::string& hostPath) {
  return describe(p, name, hostPath, hostInfo(hostPath));
}

// A directory replaced by a link since the search began is no longer the one searched. It is
// looked at as a resolution looks at it: the drive's root, then each directory below it.
bool stillSearched(const Platform::Impl& p, const Drive& drive, const std::string& directory) {
  if (!isWithin(drive.root, directory)) return realPath(directory) == directory;  // drive reassigned
  return p.rootUnchanged(drive) && canonicalBelow(drive.root, directory);
}

// The next entry after state.lastKey that the pattern and the attributes select.
bool nextMatch(Platform::Impl& p, SearchState& state, Found& found) {
  const Drive& drive = p.drives[state.drive];
  if (!stillSearched(p, drive, state.directoryPath)) return false;
  const bool directories = (state.attributes & attrDirectory) != 0;
  if (state.subdirectory && directories) {
    for (const auto& [key, name, path] : {std::tuple{dotKey, std::string("."), state.directoryPath},
                                          std::tuple{dotDotKey, std::string(".."), state.parentPath}}) {
      if (state.lastKey < key && matchesPattern(state.pattern, paddedName(name))) {
        state.lastKey = key;
        found = describe(p, name, path);
        found.attributes |= attrDirectory;
        return true;
      }
    }
  }
  const VisibleEntries entries =
      visibleEntries(state.directoryPath, {p.drives[drive.servedBy].root, drive.root});
  // The listing is sorted by DOS name: the search goes on just after the last name it gave.
  const auto after =
      std::upper_bound(entries->begin(), entries->end(), state.lastKey,
                       [](const std::string& key, const HostEntry& e) { return key < e.dosName; });
  for (auto it = after; it != entries->end(); ++it) {
    const HostEntry& entry = *it;
    if (!matchesPattern(state.pattern, paddedName(entry.dosName))) continue;
    const std::string path = joinHost(state.directoryPath, entry.hostName);
    // A name the host lists but will not describe (its directory may be read but not searched)
    // is one that no command could open, rename or delete: a search does not offer it.
    const std::optional<HostInfo> info = hostInfo(path);
    if (!info) continue;
    Found candidate = describe(p, entry.dosName, path, info);
    if ((candidate.attributes & selectableBits & ~state.attributes) != 0) continue;
    state.lastKey = entry.dosName;
    found = std::move(candidate);
    return true;
  }
  return false;
}

}  // namespace

int16_t Platform::findFirst(const char* pattern, uint16_t attributes) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  uint8_t* record =
      p.transferAddress != nullptr ? p.transferAddress : p.memory.at(programSegmentNumber, pspCommandTail);
  ResolvedName name;
  const int16_t resolved = p.resolve(pattern, true, name);
  if (resolved < 0) return resolved;
  std::memset(record, 0, 21);
  record[2] = platformSearchMark;
  if (name.device != DeviceKind::none) {
    Found device;
    device.name = name.deviceText;
    device.attributes = attrDevice;
    device.stamp = p.stampNow();
    fillRecord(record, device);
    return 0;
  }
  if (name.dosName.empty()) return fail(errorPathNotFound);
  const Drive& drive = p.drives[name.drive];
  const PaddedName padded = paddedName(name.dosName);
  if ((attributes & 0xFF) == attrLabel) {
    // 08h alone asks for the volume label, which only a drive with a label has.
    const std::string label = labelName(drive.label);
    if (label.empty() || !matchesPattern(padded, paddedName(label))) return fail(errorFileNotFound);
    Found found = describe(p, label, drive.root);
    found.attributes = attrLabel;
    found.size = 0;
    fillRecord(record, found);
    return 0;
  }
  // A free slot, or the one used longest ago.
  std::size_t slot = 0;
  if (p.searches.size() < searchSlots) {
    p.searches.emplace_back();
    slot = p.searches.size() - 1;
  } else {
    for (std::size_t i = 1; i < p.searches.size(); ++i) {
      if (p.searches[i].lastUse < p.searches[slot].lastUse) slot = i;
    }
  }
  SearchState& state = p.searches[slot];
  const auto generation = static_cast<uint16_t>(state.generation + 1);
  state = SearchState{};
  state.generation = generation;
  state.drive = name.drive;
  state.attributes = static_cast<uint8_t>(attributes & 0xFF);
  state.pattern = padded;
  state.directoryPath = name.directoryPath;
  state.subdirectory = !name.directory.empty();
  state.parentPath =
      state.subdirectory ? p.hostPathOf(drive, {name.directory.begin(), name.directory.end() - 1}) : "";
  state.lastUse = ++p.searchClock;
  Found found;
  if (!nextMatch(p, state, found)) {
    state.lastUse = 0;
    return fail(errorFileNotFound);
  }
  fillState(record, state, static_cast<uint16_t>(slot));
  fillRecord(record, found);
  return 0;
}

int16_t Platform::findNext() {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  uint8_t* record =
      p.transferAddress != nullptr ? p.transferAddress : p.memory.at(programSegmentNumber, pspCommandTail);
  if (record[2] != platformSearchMark) return fail(errorNoMoreFiles);
  const uint16_t slot = host::peekWord(record + 14);
  if (record[1] == 0 || slot >= p.searches.size()) return fail(errorNoMoreFiles);
  SearchState& state = p.searches[slot];
  if (state.generation != host::peekWord(record + 16) || state.lastUse == 0) return fail(errorNoMoreFiles);
  state.lastUse = ++p.searchClock;
  Found found;
  if (!nextMatch(p, state, found)) {
    state.lastUse = 0;
    return fail(errorNoMoreFiles);
  }
  fillRecord(record, found);
  return 0;
}

void Platform::setTransferAddress(uint8_t* record) {
  impl_->serviceEntry(false);
  impl_->transferAddress = record;
}

}  // namespace zebsh::platform
