// Drives and the names on them: the drive prefix, the walk from a drive's root or current
// directory to a name (every step confined to the root), changing and reporting the current
// directory, drive assignment and canonical names.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "platform/dos/canonical_paths.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/dos/root_handles.h"
#include "platform/host_memory.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr std::size_t longestPath = 128;      // the longest name a DOS call accepts
constexpr std::size_t longestDirectory = 63;  // what 47h's 64 bytes can hold

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The place of the first separator from `at` on, or npos.
std::size_t nextSeparator(std::string_view text, std::size_t at) {
  while (at < text.size() && !isSeparator(text[at])) ++at;
  return at < text.size() ? at : std::string_view::npos;
}

// The text after the last separator: the final name of a path.
std::string_view finalComponent(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && !isSeparator(text[start - 1])) --start;
  return text.substr(start);
}

// The path as a directory: ending in a separator, so that every component is walked.
std::string asDirectory(const std::string& path) {
  return path.empty() || isSeparator(path.back()) ? path : path + "\\";
}

// Host names of directories below a drive's root as DOS shows them: each under the name its
// directory's listing gives it, so that one whose 8.3 name went to a case twin shows its alias.
std::string joinDos(const Drive& drive, const Drive& serving, const std::vector<std::string>& names) {
  std::string text;
  std::string directory = drive.root;
  for (const auto& name : names) {
    const VisibleEntries entries = visibleEntries(directory, {serving.root, drive.root});
    const auto listed = std::find_if(entries->begin(), entries->end(),
                                     [&](const HostEntry& entry) { return entry.hostName == name; });
    if (!text.empty()) text += '\\';
    text += listed != entries->end() ? listed->dosName : dosNameOfComponent(name);
    directory = joinHost(directory, name);
  }
  return text;
}

}  // namespace

std::string ResolvedName::path() const {
  return hostName ? joinHost(directoryPath, *hostName) : directoryPath;
}

void Platform::Impl::touchDrive(uint8_t drive) {
  if (drive < 16) loggedIn = static_cast<uint16_t>(loggedIn | (1u << drive));
}

int16_t Platform::Impl::splitDrive(const char* path, uint8_t& drive, std::string& rest, bool anyDrive) const {
  if (path == nullptr) return fail(errorPathNotFound);
  const std::size_t length = strnlen(path, longestPath + 1);
  if (length > longestPath) return fail(errorPathNotFound);
  std::string text(path, length);
  // A password after ";" means nothing to a host file: it is accepted and dropped.
  if (const auto semicolon = text.find(';'); semicolon != std::string::npos) text.resize(semicolon);
  // Blanks at the end of a name mean nothing to DOS ("md new  " makes NEW).
  text.erase(text.find_last_not_of(' ') + 1);
  drive = currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = static_cast<char>(text[0] | 0x20);
    if (letter < 'a' || letter > 'z') return fail(errorInvalidDrive);
    drive = static_cast<uint8_t>(letter - 'a');
    text.erase(0, 2);
  }
  if (!anyDrive && !validDrive(drive)) return fail(errorInvalidDrive);
  rest = std::move(text);
  return 0;
}

std::optional<std::string> Platform::Impl::canonicalText(const std::string& resolvedPath) const {
  const Drive* holder = nullptr;
  uint8_t letter = 0;
  for (uint8_t number = 0; number < driveCount; ++number) {
    const Drive& drive = drives[number];
    if (drive.kind != Drive::Kind::dos || !isWithin(drive.root, resolvedPath)) continue;
    if (holder == nullptr || drive.root.size() < holder->root.size()) {
      holder = &drive;
      letter = number;
    }
  }
  if (holder == nullptr) return std::nullopt;
  const std::size_t start = holder->root == "/" ? 1 : holder->root.size() + 1;
  const std::string below = start < resolvedPath.size() ? resolvedPath.substr(start) : std::string();
  std::vector<std::string> names;
  for (std::size_t at = 0; at < below.size();) {
    const std::size_t end = std::min(below.find('/', at), below.size());
    names.push_back(below.substr(at, end - at));
    at = end + 1;
  }
  return std::string(1, static_cast<char>('A' + letter)) + ":\\" +
         joinDos(*holder, drives[holder->servedBy], names);
}

bool Platform::Impl::rootUnchanged(const Drive& drive) const {
  // A drive set up from the command line has the canonical root it was given then, so only the
  // root itself is looked at; an assigned drive's root is looked at below the serving one's.
  const Drive& serving = drives[drive.servedBy];
  if (&serving == &drive || serving.root == drive.root) return lookAtRoot(drive.root);
  if (!isWithin(serving.root, drive.root)) return realPath(drive.root) == drive.root;
  return lookAtRoot(serving.root) && canonicalBelow(serving.root, drive.root);
}

std::string Platform::Impl::hostPathOf(const Drive& drive, const std::vector<std::string>& components) const {
  // The root must still be the directory it was: one replaced by a link (an assigned drive's
  // directory inside the drive that serves it, say) leads nowhere.
  if (!rootUnchanged(drive)) return {};
  std::string path = drive.root;
  for (const auto& name : components) {
    const auto next = realPathBelow(drive.root, joinHost(path, name));
    if (!next || !isWithin(drive.root, *next)) return {};
    const auto info = hostInfo(*next);
    if (!info || !info->directory) return {};
    path = *next;
  }
  return path;
}

// Walks every component but the last; the last becomes the final name (empty when the path
// names a directory itself: "", "\", ".", "..", or a trailing separator).
int16_t Platform::Impl::resolveDirectory(uint8_t driveNumber, const std::string& rest,
                                         std::vector<std::string>& components, std::string& hostPath) {
  const Drive& drive = drives[driveNumber];
  const bool absolute = !rest.empty() && isSeparator(rest.front());
  components = absolute ? std::vector<std::string>{} : drive.current;
  hostPath = hostPathOf(drive, components);
  if (hostPath.empty()) return fail(errorPathNotFound);
  // Every component before the last separator is a directory to walk; the rest is the final name.
  const std::string_view text = std::string_view(rest).substr(absolute ? 1 : 0);
  for (std::size_t at = 0;;) {
    const std::size_t end = nextSeparator(text, at);
    if (end == std::string_view::npos) break;
    const std::string_view part = text.substr(at, end - at);
    at = end + 1;
    if (part == ".") continue;
    if (part == "..") {
      if (!components.empty()) components.pop_back();  // ".." at the root stays at the root
      hostPath = hostPathOf(drive, components);
      if (hostPath.empty()) return fail(errorPathNotFound);
      continue;
    }
    const auto name = canonicalDosName(part, false);
    if (!name || *name == "..") return fail(errorPathNotFound);
    const auto entry = findEntry(hostPath, {drives[drive.servedBy].root, drive.root}, *name);
    if (!entry) return fail(errorPathNotFound);
    const auto next = realPathBelow(drive.root, joinHost(hostPath, entry->hostName));
    const auto info = next ? hostInfo(*next) : std::nullopt;
    if (!next || !isWithin(drive.root, *next) || !info || !info->directory) return fail(errorPathNotFound);
    components.push_back(entry->hostName);
    hostPath = *next;
  }
  return 0;
}

int16_t Platform::Impl::resolve(const char* path, bool allowWildcards, ResolvedName& out) {
  std::string rest;
  const int16_t split = splitDrive(path, out.drive, rest);
  if (split < 0) return split;
  touchDrive(out.drive);
  const std::string_view finalPart = finalComponent(rest);
  out.device = deviceNamed(finalPart);
  if (out.device != DeviceKind::none) {
    out.deviceText = upperCase(finalPart.substr(0, finalPart.find_first_of(".:")));
    // A device is in every directory there is: the directories named before it must exist
    // ("IF EXIST DIR\NUL" tests for a directory).
    const bool inDirectory = nextSeparator(rest, 0) != std::string_view::npos;
    if (!inDirectory || drives[out.drive].kind != Drive::Kind::dos) return 0;
    return resolveDirectory(out.drive, rest, out.directory, out.directoryPath);
  }
  if (drives[out.drive].kind == Drive::Kind::zeb) return fail(errorFailedOnMedium);
  const int16_t walked = resolveDirectory(out.drive, rest, out.directory, out.directoryPath);
  if (walked < 0) return walked;
  out.dotted = finalPart == "." || finalPart == "..";
  if (finalPart.empty() || finalPart == ".") return 0;
  if (finalPart == "..") {
    if (!out.directory.empty()) out.directory.pop_back();
    out.directoryPath = hostPathOf(drives[out.drive], out.directory);
    return out.directoryPath.empty() ? fail(errorPathNotFound) : 0;
  }
  auto name = canonicalDosName(finalPart, allowWildcards);
  if (!name) return fail(errorFileNotFound);
  out.dosName = std::move(*name);
  if (!hasWildcard(out.dosName)) {
    const Drive& drive = drives[out.drive];
    if (const auto entry = findEntry(out.directoryPath, {drives[drive.servedBy].root, drive.root},
                                     out.dosName, &out.regularFile))
      out.hostName = entry->hostName;
  }
  return 0;
}

void Platform::Impl::markDosDrives() {
  constexpr uint8_t tableDrives = 16;
  uint8_t* table = memory.at(excludedDrivesSegment, excludedTableOffset);
  for (uint8_t d = 0; d < tableDrives; ++d) {
    const bool dos = drives[d].kind == Drive::Kind::dos;
    table[2 + 2 * d] = static_cast<uint8_t>(dos ? (table[2 + 2 * d] | 0x80) : (table[2 + 2 * d] & ~0x80));
  }
}

int16_t Platform::Impl::assignDrive(uint8_t driveNumber, const std::string& target) {
  uint8_t* table = memory.at(processDescriptorSegment) + host::pdDriveTableOffset;
  if (target.empty()) {
    drives[driveNumber] = configuredDrives[driveNumber];
    host::pokeWord(table + 2 * driveNumber, validDrive(driveNumber) ? 1 : 0);
    markDosDrives();
    return 0;
  }
  uint8_t served = 0;
  std::string rest;
  const int16_t split = splitDrive(target.c_str(), served, rest);
  if (split < 0) return split;
  if (drives[served].kind != Drive::Kind::dos) return fail(errorAccessDenied);
  std::vector<std::string> components;
  std::string hostPath;
  const int16_t walked = resolveDirectory(served, asDirectory(rest), components, hostPath);
  if (walked < 0) return walked;
  const Drive& from = drives[served];
  Drive assigned;
  assigned.kind = Drive::Kind::dos;
  assigned.root = hostPath;
  assigned.label = from.label;
  assigned.readOnly = from.readOnly;
  assigned.servedBy = from.servedBy;
  drives[driveNumber] = std::move(assigned);
  host::pokeWord(table + 2 * driveNumber, 1);
  markDosDrives();
  return 0;
}

// --- services ---

uint8_t Platform::selectDisk(uint8_t drive) {
  impl_->serviceEntry(false);
  if (impl_->validDrive(drive)) {
    impl_->currentDrive = drive;
    impl_->touchDrive(drive);
  }
  return driveCount;
}

uint8_t Platform::currentDisk() {
  impl_->serviceEntry(false);
  return impl_->currentDrive;
}

int16_t Platform::changeDirectory(const char* path) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  uint8_t drive = 0;
  std::string rest;
  const int16_t split = p.splitDrive(path, drive, rest, true);
  if (split < 0) return split;
  // The drive-assignment form X:=Y:path makes X stand for that directory of Y; X:= undoes it.
  if (!rest.empty() && rest.front() == '=') return p.assignDrive(drive, rest.substr(1));
  if (!p.validDrive(drive)) return fail(errorInvalidDrive);
  p.touchDrive(drive);
  if (p.drives[drive].kind == Drive::Kind::zeb) {
    // A ZEB medium has no directories; its root counts as the current directory.
    for (char c : rest) {
      if (!isSeparator(c) && c != '.') return fail(errorPathNotFound);
    }
    return 0;
  }
  std::vector<std::string> components;
  std::string hostPath;
  int16_t walked = p.resolveDirectory(drive, asDirectory(rest), components, hostPath);
  if (walked < 0) return walked;
  const Drive& changed = p.drives[drive];
  if (joinDos(changed, p.drives[changed.servedBy], components).size() > longestDirectory)
    return fail(errorPathNotFound);
  p.drives[drive].current = std::move(components);
  return 0;
}

int16_t Platform::currentDirectory(uint8_t drive, char* buffer) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  const uint8_t number = drive == 0 ? p.currentDrive : static_cast<uint8_t>(drive - 1);
  if (!p.validDrive(number)) return fail(errorInvalidDrive);
  const Drive& asked = p.drives[number];
  const std::string text = joinDos(asked, p.drives[asked.servedBy], asked.current);
  std::strncpy(buffer, text.c_str(), longestDirectory);
  buffer[std::min(text.size(), longestDirectory)] = '\0';
  return 0;
}

int16_t Platform::trueName(const char* path, char* output) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  std::string text;
  uint8_t drive = 0;
  std::string rest;
  const int16_t split = p.splitDrive(path, drive, rest);
  if (split < 0) return split;
  if (p.drives[drive].kind == Drive::Kind::zeb) {
    const std::string letter(1, static_cast<char>('A' + p.drives[drive].servedBy));
    std::size_t start = 0;
    while (start < rest.size() && isSeparator(rest[start])) ++start;
    text = letter + ":\\" + upperCase(rest.substr(start));
  } else {
    ResolvedName name;
    const int16_t resolved = p.resolve(path, true, name);
    if (resolved < 0) return resolved;
    if (name.device != DeviceKind::none) {
      text = name.deviceText;
    } else {
      // What the host file really is, not how it was spelt: every drive, link and case that
      // reaches one host entry gives one text. A name not there yet goes into its directory.
      const std::optional<std::string> real =
          name.hostName ? realPathBelow(p.drives[name.drive].root, name.path()) : name.directoryPath;
      const auto canonical = real ? p.canonicalText(*real) : std::nullopt;
      if (!canonical) return fail(errorPathNotFound);
      text = *canonical;
      if (!name.hostName && !name.dosName.empty()) {
        if (text.back() != '\\') text += '\\';
        text += name.dosName;
      }
    }
  }
  if (text.size() >= longestPath) return fail(errorPathNotFound);
  std::memcpy(output, text.c_str(), text.size() + 1);
  return 0;
}

uint8_t Platform::servingDrive(uint8_t drive) {
  return drive < driveCount ? impl_->drives[drive].servedBy : drive;
}

uint16_t Platform::loggedInDrives() { return impl_->loggedIn; }

void Platform::resetDrives(uint16_t mask) {
  impl_->loggedIn = static_cast<uint16_t>(impl_->loggedIn & ~mask);
}

}  // namespace zebsh::platform
