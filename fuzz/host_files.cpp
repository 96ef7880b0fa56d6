/*
 * Serves DOS file calls from an in-memory map of files keyed by drive and name. A path becomes a
 * key, the key finds a shared file object, and a handle reaches that object through two tables:
 * the handle table gives an entry number, the entry holds access, position and a count of handles.
 * Handles that lead to no such entry fall through to the base host. Key and line reads go through
 * the same read path once handle 0 leads to an entry. Searches keep their state in the caller's
 * record, not in the host.
 */
#include "host_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zebsh::fuzzing {
namespace {

constexpr uint8_t consoleEntry = 1;
// Entries below this number are not looked up in systemFiles_, so a handle that leads to one of
// them falls through to the base host.
constexpr uint8_t firstFileEntry = 3;
// Being larger than the 64 entries of systemFiles_, this value also fails the bounds checks, so a
// closed handle cannot reach an entry.
constexpr uint8_t noFile = 0xFF;
constexpr int32_t consoleDevice = 0x83;
constexpr int32_t nullDevice = 0x84;
constexpr uint8_t ctrlZ = 0x1A;
constexpr uint16_t attrReadOnly = 0x01;
constexpr uint16_t attrHidden = 0x02;
constexpr uint16_t attrSystem = 0x04;
constexpr uint16_t attrVolume = 0x08;
constexpr uint16_t attrDirectory = 0x10;
constexpr uint16_t attrArchive = 0x20;

// DOS error numbers, negated: a result below 0 is an error, and a handle or 0 can share the same
// return value.
constexpr int16_t fileNotFound = -2;
constexpr int16_t pathNotFound = -3;
constexpr int16_t tooManyFiles = -4;
constexpr int16_t accessDenied = -5;
constexpr int16_t invalidHandle = -6;
constexpr int16_t invalidAccess = -12;
constexpr int16_t invalidDrive = -15;
constexpr int16_t notSameDevice = -17;
constexpr int16_t noMoreFiles = -18;
constexpr int16_t fileExists = -80;

// The host keeps these names for devices on every drive; only NUL is served here, the others
// stay with the fake host (which finds no file of that name).
bool namesOtherDevice(const std::string& base) {
  static const char* const devices[] = {"CON",  "PRN",  "AUX",  "CLOCK$", "COM1", "COM2",
                                        "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
  // Expects an upper-case base name without its extension, so CON.TXT names the device just as CON
  // does.
  return std::any_of(std::begin(devices), std::end(devices), [&](const char* d) { return base == d; });
}

// The test against blank comes first and also keeps a NUL byte from strchr, which would find the
// string's terminator. Bytes above 0x7F are accepted.
bool validNameByte(unsigned char c) { return c > ' ' && std::strchr("\"*+,/:;<=>?[\\]|.", c) == nullptr; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A name as the 11 bytes of a directory entry: blank-padded, wildcards spelled out as "?".
std::string fcbForm(const std::string& name) {
  std::string fcb(11, ' ');
  const std::size_t dot = name.find('.');
  const std::string parts[2] = {name.substr(0, dot), dot == std::string::npos ? "" : name.substr(dot + 1)};
  for (int part = 0; part < 2; ++part) {
    const std::size_t at = part == 0 ? 0 : 8;
    const std::size_t width = part == 0 ? 8 : 3;
    for (std::size_t i = 0; i < width && i < parts[part].size(); ++i) {
      if (parts[part][i] == '*') {
        std::fill(fcb.begin() + static_cast<long>(at + i), fcb.begin() + static_cast<long>(at + width), '?');
        break;
      }
      fcb[at + i] = upper(parts[part][i]);
    }
  }
  return fcb;
}

bool matches(const std::string& pattern, const std::string& fcb) {
  for (std::size_t i = 0; i < 11; ++i) {
    // A "?" matches a blank too, which is how "*.*" finds short names and names without an
    // extension.
    if (pattern[i] != '?' && pattern[i] != fcb[i]) return false;
  }
  return true;
}

uint8_t driveOfKey(const std::string& key) { return static_cast<uint8_t>(key[0] - 'A'); }

std::string nameOfKey(const std::string& key) { return key.substr(3); }

// Takes a drive prefix (into drive) and the root's backslash off text; the rest must be a name
// in the root, as the drives have no subdirectories.
int16_t takeDriveAndRoot(std::string& text, uint8_t& drive) {
  // Without a prefix drive is left as it was, so callers set it to the current drive beforehand.
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = upper(text[0]);
    if (letter < 'A' || letter > 'Z') return invalidDrive;
    drive = static_cast<uint8_t>(letter - 'A');
    text.erase(0, 2);
  }
  if (!text.empty() && (text[0] == '\\' || text[0] == '/')) text.erase(0, 1);
  // One leading separator is gone by now, so "C:\NAME" passes while "C:\DIR\NAME" still holds one
  // and is refused.
  if (text.find_first_of("\\/") != std::string::npos) return pathNotFound;
  return 0;
}

}  // namespace

HostFilesHost::HostFilesHost() {
  // Enough room for a few of the largest files.
  freeInfo = {1, 1024, 512, 2048};
}

// --- standard input ---

bool HostFilesHost::inputRedirected() const {
  const uint8_t entry = handleTable[0];
  // The null device counts as redirected as well: its entry has a handle but no file object.
  return entry >= firstFileEntry && entry < systemFiles_.size() && systemFiles_[entry].handles > 0;
}

int HostFilesHost::redirectedByte() {
  uint8_t byte = 0;
  // -1 stands for the end of the file, the null device and a handle not open for reading. It lies
  // outside 0 to 255, so a 0xFF byte in the file stays distinct.
  return readFile(0, &byte, 1) == 1 ? byte : -1;
}

uint8_t HostFilesHost::readKeyEcho() {
  if (!inputRedirected()) return FakeHost::readKeyEcho();
  const int byte = redirectedByte();
  // Reading at the end does not move the position, so further reads give Ctrl-Z again.
  return byte < 0 ? ctrlZ : static_cast<uint8_t>(byte);
}

uint8_t HostFilesHost::readKeyNoBreak() {
  if (!inputRedirected()) return FakeHost::readKeyNoBreak();
  const int byte = redirectedByte();
  return byte < 0 ? ctrlZ : static_cast<uint8_t>(byte);
}

uint8_t HostFilesHost::readKeyWithBreak() {
  if (!inputRedirected()) return FakeHost::readKeyWithBreak();
  const int byte = redirectedByte();
  return byte < 0 ? ctrlZ : static_cast<uint8_t>(byte);
}

// A line up to its CR (the LF after it read with it), or to the end of the file; echoed to
// standard output as the platform echoes a redirected line.
void HostFilesHost::bufferedInput(uint8_t* buffer) {
  if (!inputRedirected()) return FakeHost::bufferedInput(buffer);
  // A size of 0 has no room even for the CR, and the subtraction below would wrap to a huge limit.
  if (buffer[0] == 0) return;
  // buffer[0] counts the CR, the length stored in buffer[1] does not. With 80 the text takes at
  // most 79 bytes, at offsets 2 to 80, and the CR goes to offset 81 at the latest.
  const std::size_t room = buffer[0] - 1u;
  std::string line;
  for (int byte; (byte = redirectedByte()) >= 0;) {
    if (byte == '\r') {
      const int next = redirectedByte();
      // A CR without an LF ends the line too; stepping back one byte leaves the byte after it for
      // the next read.
      if (next >= 0 && next != '\n') seekFile(0, 1, -1);
      break;
    }
    // Bytes beyond the room are dropped but still consumed, so the next read starts at the next
    // line.
    if (line.size() < room) line.push_back(static_cast<char>(byte));
  }
  std::memcpy(buffer + 2, line.data(), line.size());
  buffer[1] = static_cast<uint8_t>(line.size());
  buffer[2 + line.size()] = '\r';
  line += '\r';
  writeFile(1, line.data(), static_cast<uint16_t>(line.size()));
}

// --- names and handles ---

int16_t HostFilesHost::keyOf(const char* path, std::string& key) const {
  std::string text(path);
  uint8_t drive = currentDrive;
  if (const int16_t error = takeDriveAndRoot(text, drive); error != 0) return error;
  const std::size_t dot = text.find('.');
  std::string base = text.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Checked before the parts are cut, so a bad byte past the eighth also fails. Wildcards and a
  // second dot are refused here; an empty extension is fine, and "NAME." gives the same key as
  // "NAME".
  if (base.empty() || !std::all_of(base.begin(), base.end(), [](char c) { return validNameByte(c); }) ||
      !std::all_of(extension.begin(), extension.end(), [](char c) { return validNameByte(c); }))
    return fileNotFound;
  base.resize(std::min<std::size_t>(base.size(), 8));
  extension.resize(std::min<std::size_t>(extension.size(), 3));
  std::transform(base.begin(), base.end(), base.begin(), upper);
  std::transform(extension.begin(), extension.end(), extension.begin(), upper);
  // The extension plays no part: "nul.txt" is the null device. This key is never put into files_.
  if (base == "NUL") {
    key = "NUL";
    return 0;
  }
  // accessDenied comes from this line alone, so createFile and openFile take it as the sign to
  // pass the path to the base host.
  if (namesOtherDevice(base)) return accessDenied;
  // On drive 2, "foo.text" gives "C:\FOO.TEX". driveOfKey and nameOfKey rely on this layout of
  // letter, colon and backslash.
  key = std::string(1, static_cast<char>('A' + drive)) + ":\\" + base +
        (extension.empty() ? "" : "." + extension);
  return 0;
}

HostFilesHost::SystemFile* HostFilesHost::fileOf(uint16_t handle) {
  if (handle >= handleTable.size()) return nullptr;
  const uint8_t entry = handleTable[handle];
  // A null result means the handle is not served here. The null device gives an entry whose file
  // pointer is null, so callers test that separately; an entry is free when its handles count is
  // 0.
  if (entry < firstFileEntry || entry >= systemFiles_.size() || systemFiles_[entry].handles == 0)
    return nullptr;
  return &systemFiles_[entry];
}

// A new handle on the file, or the null device when key is "NUL".
int16_t HostFilesHost::openKey(const std::string& key, uint8_t access) {
  // Takes the lowest free handle, as DOS does. The handle table is written only once a free entry
  // is found, so a failure changes neither table.
  const auto handle = std::find(handleTable.begin(), handleTable.end(), noFile);
  if (handle == handleTable.end()) return tooManyFiles;
  for (std::size_t entry = firstFileEntry; entry < systemFiles_.size(); ++entry) {
    SystemFile& file = systemFiles_[entry];
    if (file.handles != 0) continue;
    file = SystemFile{};
    // at() throws for an unknown key, so callers must have found or made the file first.
    file.file = key == "NUL" ? nullptr : files_.at(key);
    file.access = access;
    file.handles = 1;
    *handle = static_cast<uint8_t>(entry);
    return static_cast<int16_t>(handle - handleTable.begin());
  }
  return tooManyFiles;
}

// --- services ---

int16_t HostFilesHost::deleteFile(const char* path) {
  std::string key;
  const int16_t bad = keyOf(path, key);
  if (bad < 0 || key == "NUL") return bad < 0 ? bad : accessDenied;
  const auto found = files_.find(key);
  if (found == files_.end()) return fileNotFound;
  if ((found->second->attributes & attrReadOnly) != 0) return accessDenied;
  files_.erase(found);  // open handles keep the file until they close
  return 0;
}

int16_t HostFilesHost::createFile(const char* path, uint16_t attributeBits) {
  std::string key;
  const int16_t bad = keyOf(path, key);
  if (bad == accessDenied) return FakeHost::createFile(path, attributeBits);
  if (bad < 0) return bad;
  if (key != "NUL") {
    // A new key yields a null pointer, which is filled below before any return; searches
    // dereference every pointer in the map and depend on that.
    auto& file = files_[key];
    if (file && (file->attributes & attrReadOnly) != 0) return accessDenied;
    // An existing file is cut to nothing in place: handles open on it see that.
    if (!file) {
      file = std::make_shared<HostFile>();
      // Slots start at 1, since 0 in a search record means that nothing was found yet. A file that
      // is created again keeps its slot.
      file->slot = ++slotCounter_;
    }
    file->bytes.clear();
    // Directory and volume bits are dropped: 0x13 is stored as 0x21 with hidden masked in, that is
    // 0x23.
    file->attributes =
        static_cast<uint16_t>((attributeBits & (attrReadOnly | attrHidden | attrSystem)) | attrArchive);
    // DOS packing, with the seconds left at 0: 13:45 gives 0x6DA0, and 15 March 1991 gives 11, 3
    // and 15 in their bit fields, 0x166F.
    file->stamp = {static_cast<uint16_t>(time.hour << 11 | time.minute << 5),
                   static_cast<uint16_t>((date.year - 1980) << 9 | date.month << 5 | date.day)};
  }
  // The new handle can write even when the file was just made read-only, as openKey does not look
  // at attributes.
  return openKey(key, 2);
}

int16_t HostFilesHost::createUniqueFile(char* directory, uint16_t attributeBits) {
  const std::size_t length = std::strlen(directory);
  const bool separated = length == 0 || directory[length - 1] == '\\' || directory[length - 1] == '/' ||
                         (length == 2 && directory[1] == ':');
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[16];
    // The first name is 5A000001. Eight digits fill the base name exactly, so keyOf cuts nothing
    // off, and the counter runs on between calls.
    std::snprintf(name, sizeof name, "%s%08X", separated ? "" : "\\", 0x5A000000u + ++uniqueCounter_);
    const std::string path = std::string(directory) + name;
    std::string key;
    const int16_t bad = keyOf(path.c_str(), key);
    if (bad < 0) return bad;
    if (files_.count(key) != 0) continue;
    const int16_t handle = createFile(path.c_str(), attributeBits);
    // The path is completed only on success. The caller's buffer needs up to 10 bytes past its
    // text: a separator, eight digits and the NUL.
    if (handle >= 0) std::strcpy(directory + length, name);
    return handle;
  }
  return fileExists;
}

int16_t HostFilesHost::openFile(const char* path, uint8_t mode) {
  // Only the low three bits choose the access, so 0x42 opens for both reading and writing.
  const auto access = static_cast<uint8_t>(mode & 0x07);
  if (access > 2) return invalidAccess;
  std::string key;
  const int16_t bad = keyOf(path, key);
  if (bad == accessDenied) return FakeHost::openFile(path, mode);
  if (bad < 0) return bad;
  if (key != "NUL") {
    const auto found = files_.find(key);
    if (found == files_.end()) return fileNotFound;
    if (access != 0 && (found->second->attributes & attrReadOnly) != 0) return accessDenied;
  }
  return openKey(key, access);
}

int16_t HostFilesHost::closeFile(uint16_t handle) {
  if (handle >= handleTable.size() || handleTable[handle] == noFile) return invalidHandle;
  // Looked up before the handle is cleared, as fileOf could not find the entry afterwards.
  // Dropping the last handle's pointer frees a file that was deleted meanwhile.
  SystemFile* file = fileOf(handle);
  handleTable[handle] = noFile;
  if (file != nullptr && --file->handles == 0) file->file.reset();
  return 0;
}

int32_t HostFilesHost::readFile(uint16_t handle, void* buffer, uint16_t count) {
  SystemFile* open = fileOf(handle);
  if (open == nullptr) return FakeHost::readFile(handle, buffer, count);
  if (open->access == 1) return accessDenied;
  if (!open->file) return 0;
  const std::vector<uint8_t>& bytes = open->file->bytes;
  // A seek may have left the position past the end, where the subtraction below would wrap.
  if (open->position >= bytes.size()) return 0;
  const auto moved = static_cast<uint16_t>(std::min<std::size_t>(count, bytes.size() - open->position));
  std::memcpy(buffer, bytes.data() + open->position, moved);
  open->position += moved;
  return moved;
}

int32_t HostFilesHost::writeFile(uint16_t handle, const void* buffer, uint16_t count) {
  SystemFile* open = fileOf(handle);
  if (open == nullptr) {
    // Any handle leading to the console writes to it, as handle 1 does.
    if (handle < handleTable.size() && handle != 1 && handleTable[handle] == consoleEntry)
      return FakeHost::writeFile(1, buffer, count);
    return FakeHost::writeFile(handle, buffer, count);
  }
  if (open->access == 0) return accessDenied;
  if (!open->file) return count;
  std::vector<uint8_t>& bytes = open->file->bytes;
  // As in DOS, writing zero bytes sets the file's size to the position, cutting or extending it up
  // to the limit.
  if (count == 0) {
    bytes.resize(std::min<std::size_t>(open->position, largestFile));
    return 0;
  }
  if (open->position >= largestFile) return 0;  // the disk is full
  // At position 65530 a write of 10 bytes moves 6, and the short count tells the caller that the
  // disk is full.
  const auto moved = static_cast<uint16_t>(std::min<std::size_t>(count, largestFile - open->position));
  // After a seek past the end, resize fills the gap with zeros.
  if (bytes.size() < open->position + moved) bytes.resize(open->position + moved);
  std::memcpy(bytes.data() + open->position, buffer, moved);
  open->position += moved;
  return moved;
}

int64_t HostFilesHost::seekFile(uint16_t handle, uint8_t origin, int32_t offset) {
  SystemFile* open = fileOf(handle);
  if (open == nullptr) return FakeHost::seekFile(handle, origin, offset);
  if (origin > 2) return -1;
  if (!open->file) return 0;
  int64_t base = 0;
  if (origin == 1) base = open->position;
  if (origin == 2) base = static_cast<int64_t>(open->file->bytes.size());
  // Positions wrap at 32 bits, as in DOS.
  const int64_t target = origin == 0 ? static_cast<int64_t>(static_cast<uint32_t>(offset)) : base + offset;
  open->position = static_cast<uint32_t>(target);
  return open->position;
}

int32_t HostFilesHost::deviceInfo(uint16_t handle) {
  if (SystemFile* open = fileOf(handle)) return open->file ? currentDrive : nullDevice;
  if (handle < handleTable.size() && handleTable[handle] == consoleEntry) return consoleDevice;
  return FakeHost::deviceInfo(handle);
}

int16_t HostFilesHost::fileAttributes(const char* path, uint8_t set, uint16_t attributeBits) {
  std::string key;
  const int16_t bad = keyOf(path, key);
  if (bad < 0 || key == "NUL") return bad < 0 ? bad : fileNotFound;
  const auto found = files_.find(key);
  if (found == files_.end()) return fileNotFound;
  if (set == 0) return static_cast<int16_t>(found->second->attributes);
  if (set != 1 || (attributeBits & (attrVolume | attrDirectory)) != 0) return accessDenied;
  // Replaces all the bits, so leaving out the read-only bit is how a file becomes deletable again.
  found->second->attributes = attributeBits;
  return 0;
}

int16_t HostFilesHost::forceDuplicate(uint16_t handle, uint16_t target) {
  if (handle >= handleTable.size() || target >= handleTable.size() || handleTable[handle] == noFile)
    return invalidHandle;
  if (handleTable[target] != noFile) closeFile(target);
  handleTable[target] = handleTable[handle];
  // Both handles now share one entry and so one position and access. The count must rise, or the
  // first close would free the entry under the other handle.
  if (SystemFile* open = fileOf(target)) ++open->handles;
  return 0;
}

// The record's bytes 0 to 20 hold the search: the drive, the pattern as 11 bytes, the
// attributes and the slot of the last file found (files are found in the order they were made).
int16_t HostFilesHost::findFirst(const char* pattern, uint16_t attributeBits) {
  if (transferAddress == nullptr) return fileNotFound;
  std::string text(pattern);
  uint8_t drive = currentDrive;
  if (const int16_t error = takeDriveAndRoot(text, drive); error != 0) return error;
  // A bare drive such as "C:" or "C:\" lists all its files.
  if (text.empty() || text == ".") text = "*.*";
  if (attributeBits == attrVolume) return fileNotFound;  // the drives have no label
  uint8_t* record = transferAddress;
  // Zeroing also sets the last slot to 0, below every file's slot, so the search starts with the
  // oldest file.
  std::memset(record, 0, host::searchRecordSize);
  record[0] = drive;
  std::memcpy(record + 1, fcbForm(text).data(), 11);
  record[12] = static_cast<uint8_t>(attributeBits);
  const int16_t found = searchFrom(record);
  return found == noMoreFiles ? fileNotFound : found;
}

int16_t HostFilesHost::findNext() {
  if (transferAddress == nullptr) return noMoreFiles;
  // The record must come from findFirst. Since it holds the whole state, searches with separate
  // records can take turns.
  return searchFrom(transferAddress);
}

int16_t HostFilesHost::searchFrom(uint8_t* record) {
  const std::string pattern(reinterpret_cast<const char*>(record + 1), 11);
  uint32_t last = 0;
  std::memcpy(&last, record + 13, sizeof last);
  const uint16_t shown = record[12];
  const std::pair<const std::string, std::shared_ptr<HostFile>>* next = nullptr;
  // The map is ordered by name, so each call scans all of it for the lowest matching slot above
  // the last: with slots 2, 5 and 7 and last 2, it picks 5. Deleting the file just found does not
  // disturb the search.
  for (const auto& entry : files_) {
    const HostFile& file = *entry.second;
    if (driveOfKey(entry.first) != record[0] || file.slot <= last) continue;
    // Hidden and system files show only if the search asks for those bits; read-only and archive
    // never hide a file.
    if ((file.attributes & (attrHidden | attrSystem) & ~shown) != 0) continue;
    if (!matches(pattern, fcbForm(nameOfKey(entry.first)))) continue;
    if (next == nullptr || file.slot < next->second->slot) next = &entry;
  }
  if (next == nullptr) return noMoreFiles;
  const HostFile& file = *next->second;
  std::memcpy(record + 13, &file.slot, sizeof file.slot);
  record[21] = static_cast<uint8_t>(file.attributes);
  std::memcpy(record + 22, &file.stamp.time, 2);
  std::memcpy(record + 24, &file.stamp.date, 2);
  const auto size = static_cast<uint32_t>(file.bytes.size());
  std::memcpy(record + 26, &size, 4);
  const std::string name = nameOfKey(next->first);
  std::memset(record + 30, 0, 13);
  // Eight characters, a dot and three more make 12 at most, so the thirteenth zeroed byte ends the
  // name.
  std::memcpy(record + 30, name.data(), std::min<std::size_t>(name.size(), 12));
  return 0;
}

int16_t HostFilesHost::renameFile(const char* oldPath, const char* newPath) {
  std::string from;
  std::string to;
  const int16_t badFrom = keyOf(oldPath, from);
  if (badFrom < 0) return badFrom;
  const int16_t badTo = keyOf(newPath, to);
  if (badTo < 0) return badTo;
  if (from == "NUL" || to == "NUL") return accessDenied;
  const auto found = files_.find(from);
  if (found == files_.end()) return fileNotFound;
  if (driveOfKey(from) != driveOfKey(to)) return notSameDevice;
  // Must come before the test for an existing target, which would find the file itself.
  if (from == to) return 0;
  if (files_.count(to) != 0) return accessDenied;
  // The copy keeps the file alive across the erase. Its slot and its open handles stay the same
  // under the new name.
  auto file = found->second;
  files_.erase(found);
  files_[to] = file;
  return 0;
}

int16_t HostFilesHost::fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) {
  SystemFile* open = fileOf(handle);
  if (open == nullptr) return FakeHost::fileDateTime(handle, set, stamp);
  if (!open->file) return 0;
  if (set == 0) {
    stamp = open->file->stamp;
  } else {
    // Writing data leaves the stamp alone; only this call and createFile set it.
    open->file->stamp = stamp;
  }
  return 0;
}

}  // namespace zebsh::fuzzing
