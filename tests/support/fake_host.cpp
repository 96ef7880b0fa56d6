/*
 * Stands in for the operating system beneath the shell, so that a test can script console input,
 * breaks and disk faults and then read back what the shell did. Binding the object routes the
 * shell's host calls here; each is answered from scripted fields, and many are also logged.
 * Console output is kept with the handle table entry it went through, which is how redirected text
 * is told from shown text. Drives are raw sector images plus parameter records poked into
 * simulated segments, and the two must agree for a transfer to succeed. A run ends by an exception
 * that carries the exit code.
 */
#include "support/fake_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/startup.h"
#include "host/host.h"
#include "platform/platform.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh::testing {

// Counts whole blocks after the reserved tracks, less one because blocks number from 0. With 78
// data tracks of 9 sectors of 512 bytes there are 359,424 bytes, or 175.5 blocks of 2048, so the
// answer is 174 and the last half block is not used.
uint16_t FakeGeometry::highestBlock() const {
  const uint32_t bytes = static_cast<uint32_t>(tracks - reservedTracks) * sectorsPerTrack * sectorSize;
  return static_cast<uint16_t>(bytes / blockSize - 1);
}

// One directory entry maps 8 or 16 blocks, and the mask is the number of 16 KiB extents that
// covers, less one: 16 blocks of 1024 give 0, 16 of 2048 give 1. The product must reach 16384, or
// the subtraction wraps and yields 255.
uint8_t FakeGeometry::extentMask() const {
  const uint32_t slots = wideMap() ? 8 : 16;
  return static_cast<uint8_t>(slots * blockSize / 16384 - 1);
}

FakeGeometry sssd8Format() { return FakeGeometry{}; }
FakeGeometry hd4mFormat() { return FakeGeometry{512, 32, 256, 0, 4096, 1024, 0}; }
FakeGeometry dd5Format() { return FakeGeometry{512, 9, 80, 2, 2048, 128, 0}; }

namespace {

// The value in handleTable that means the console. Recorded writes are compared with it, so a
// handle swapped to another entry counts as redirected.
constexpr uint8_t consoleEntry = 1;
constexpr int32_t consoleDevice = 0x83;  // a character device: console input and output
constexpr uint16_t prefixEnvironmentSegment = 0x2C;

std::string upperCased(const char* text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// In an open queue's block the name starts at byte 8; in the descriptor passed to createQueue it
// starts at byte 6, hence the separate comparison there.
bool isConsoleQueue(const uint8_t* block) { return std::memcmp(block + 8, "DOzod   ", 8) == 0; }

// Finds the power of two by which a size exceeds 128 bytes: 128 gives 0, 512 gives 2, 4096 gives
// 5. A size between two powers is rounded up.
uint8_t shiftOf(uint16_t size) {
  uint8_t shift = 0;
  while ((128u << shift) < size) ++shift;
  return shift;
}

// Logical sector i lies at physical sector skew * i mod count, moved on to the next free place.
std::vector<uint8_t> makeSkewTable(uint16_t count, uint16_t skew) {
  // With 26 sectors and a skew of 6, the first sectors go to places 0, 6, 12, 18, 24 and then 30
  // mod 26 = 4. Sector 13 comes to 78 mod 26 = 0, which is taken, so it moves on to 1.
  std::vector<uint8_t> table(count);
  std::vector<bool> taken(count, false);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t p = skew <= 1 ? i : static_cast<uint16_t>((skew * i) % count);
    while (taken[p]) p = static_cast<uint16_t>((p + 1) % count);
    taken[p] = true;
    // Stored counting from 1, as sectors are numbered on the medium; sectorOffset takes the 1 off
    // again.
    table[i] = static_cast<uint8_t>(p + 1);
  }
  return table;
}

}  // namespace

// Handles 0 to 2 start on the console and the rest of the table is FFh, unused. The host is bound
// before the shell state is reset, so a host call made during the reset would already arrive here.
// The environment's segment is then entered in the program's prefix, and drive 2 (C:) exists from
// the start as a plain DOS drive.
FakeHost::FakeHost() {
  handleTable.fill(0xFF);
  handleTable[0] = handleTable[1] = handleTable[2] = consoleEntry;
  deviceWords = {{0, consoleDevice}, {1, consoleDevice}, {2, consoleDevice}};
  host::bind(this, this);
  resetShellState();
  host::pokeWord(segment(programSegmentPrefix) + prefixEnvironmentSegment, environmentSegment);
  setEnvironmentControl('M', programSegmentPrefix);
  addDosDrive(2);
}

// The reverse order of the constructor: the state is reset while this object is still bound, and
// only then is the binding dropped.
FakeHost::~FakeHost() {
  resetShellState();
  host::bind(nullptr, nullptr);
}

// --- Console ---

std::string FakeHost::output() const {
  std::string all;
  for (const Write& write : writes) all += write.bytes;
  return all;
}

std::string FakeHost::console() const {
  std::string shown;
  for (const Write& write : writes) {
    if (write.entry == consoleEntry) shown += write.bytes;
  }
  return shown;
}

// Goes by the table entry in force when each write was made, so swapping the handle back
// afterwards does not change what counts as redirected.
std::string FakeHost::redirected() const {
  std::string sent;
  for (const Write& write : writes) {
    if (write.entry != consoleEntry) sent += write.bytes;
  }
  return sent;
}

void FakeHost::deliverPendingBreak() {
  if (!breakPending || breakHandler == nullptr) return;
  // Cleared before the handler is called, because the handler may leave by a recovery and not
  // return; a flag still set would deliver the same break again at the next call. Without a
  // handler the break stays pending.
  breakPending = false;
  breakHandler();
}

uint8_t FakeHost::nextKey() {
  deliverPendingBreak();
  // Notes where standard input pointed for this key, so that a test can tell whether a question
  // was asked of the console or of a redirected file.
  keyEntries.push_back(handleTable[0]);
  if (keys.empty()) {
    // With the script used up, the answer is 'A' and the flag is set, so the caller gets a key
    // instead of waiting. Such an answer is not counted in keysRead.
    keysRanOut = true;
    return 'A';
  }
  const char key = keys.front();
  keys.erase(keys.begin());
  ++keysRead;
  return static_cast<uint8_t>(key);
}

uint8_t FakeHost::readKeyEcho() {
  const uint8_t key = nextKey();
  // The echo is booked to the console whatever handle 1 points to, so it shows up in console()
  // even while output is redirected.
  writes.push_back({std::string(1, static_cast<char>(key)), consoleEntry});
  return key;
}

uint8_t FakeHost::readKeyNoBreak() {
  ++keyNoBreakReads;
  return nextKey();
}

uint8_t FakeHost::readKeyWithBreak() {
  ++keyWithBreakReads;
  return nextKey();
}

// Buffer layout: byte 0 is the capacity including the carriage return, byte 1 the length of the
// text without it, and the text starts at byte 2.
void FakeHost::bufferedInput(uint8_t* buffer) {
  // The template the shell offers: the text before the carriage return it placed.
  const uint8_t count = buffer[1];
  templates.emplace_back(buffer[2 + count] == '\r' ? std::string(reinterpret_cast<char*>(buffer + 2), count)
                                                   : std::string("<no CR>"));
  // Comes after the template is recorded, so the template is kept even if the break handler does
  // not return, and before a line is taken, so that line then remains for the next call.
  deliverPendingBreak();
  // An exhausted script types "exit", which lets the shell end instead of asking for lines
  // forever.
  std::string line = lines.empty() ? "exit" : lines.front();
  if (!lines.empty()) lines.pop_front();
  // One place is kept for the carriage return: a capacity of 128 takes 127 characters and longer
  // lines are cut. The capacity must be at least 1, since 0 would wrap to a huge room.
  const std::size_t room = buffer[0] - 1u;
  if (line.size() > room) line.resize(room);
  std::memcpy(buffer + 2, line.data(), line.size());
  buffer[1] = static_cast<uint8_t>(line.size());
  buffer[2 + line.size()] = '\r';
}

// Only handle 1 can be written; other handles are logged and answered with the invalid handle
// error, unless dosResult overrides it.
int32_t FakeHost::writeFile(uint16_t handle, const void* buffer, uint16_t count) {
  deliverPendingBreak();
  if (handle != 1) return logged("write", std::to_string(handle) + " " + std::to_string(count), -6);
  writes.push_back({std::string(static_cast<const char*>(buffer), count), handleTable[1]});
  if (breakDuringWrite) {
    // The text is already recorded at this point, and the flag is cleared first because raising
    // the recovery need not come back here. The break therefore strikes once.
    breakDuringWrite = false;
    raiseRecovery(Abort);
  }
  return count;
}

int32_t FakeHost::deviceInfo(uint16_t handle) {
  const auto found = deviceWords.find(handle);
  return found == deviceWords.end() ? -6 : found->second;
}

// Hands back the old entry so that the caller can restore it later. A handle beyond the table
// throws instead of touching other memory.
uint8_t FakeHost::swapHandleEntry(uint8_t handle, uint8_t value) {
  const uint8_t old = handleTable.at(handle);
  handleTable.at(handle) = value;
  return old;
}

uint8_t FakeHost::switchCharacter() {
  deliverPendingBreak();
  return switchChar;
}

void FakeHost::countryInfo(uint8_t* record) {
  std::memset(record, 0, host::countryInfoSize);
  record[11] = '-';  // month-day-year with "-", the time with ":"
  record[13] = ':';
}

// A drive number of 26 or more leaves the current drive as it was; the answer is the number of
// drives either way.
uint8_t FakeHost::selectDisk(uint8_t drive) {
  if (drive < 26) currentDrive = drive;
  return 26;
}

// Ending the program must not return to the caller, so it unwinds to runShell, which turns the
// exception into the exit code.
void FakeHost::terminate(uint8_t code) { throw platform::ProcessExit{code}; }

// --- Environment ---

void FakeHost::setEnvironment(const std::vector<std::string>& entries) {
  // The zeros left behind the last entry form the empty string that ends the list: "A=1" and "B=2"
  // become A=1, 0, B=2, 0, 0. The entries must therefore fit with at least one byte to spare, and
  // an empty entry would end the list early.
  std::fill(environment.begin(), environment.end(), 0);
  std::size_t at = 0;
  for (const std::string& entry : entries) {
    std::memcpy(environment.data() + at, entry.c_str(), entry.size() + 1);
    at += entry.size() + 1;
  }
}

void FakeHost::setEnvironmentControl(char signature, uint16_t owner) {
  // The memory control block lies in the paragraph just before the block it describes: the
  // signature in byte 0, the owner's segment in the word after it.
  uint8_t* control = segment(environmentSegment - 1);
  control[0] = static_cast<uint8_t>(signature);
  host::pokeWord(control + 1, owner);
}

// Walks the strings up to the first empty one and joins them with "|", so a test can compare the
// whole environment as one string.
std::string FakeHost::environmentEntries() const {
  std::string joined;
  std::size_t at = 0;
  while (at < environment.size() && environment[at] != 0) {
    const char* entry = reinterpret_cast<const char*>(environment.data() + at);
    if (!joined.empty()) joined += '|';
    joined += entry;
    at += std::strlen(entry) + 1;
  }
  return joined;
}

// --- DOS file system ---
// Unless dosResult says otherwise, each call fails as it would on a drive without the file:
// 2 file not found, 3 path not found, 5 access denied, 6 invalid handle, 18 no more files.

int32_t FakeHost::logged(const std::string& call, const std::string& arguments, int32_t answer) {
  // The call is recorded with its arguments before the answer is chosen, so failed calls appear in
  // the log too. A set dosResult replaces the default answer of every call that passes through
  // here.
  dosCalls.push_back(call + " " + arguments);
  return dosResult.value_or(answer);
}

host::DiskFreeInfo FakeHost::diskFree(uint8_t drive) {
  // Logged directly because the answer is a record, not a number; dosResult has no effect on it.
  dosCalls.push_back("diskFree " + std::to_string(drive));
  return freeInfo;
}

int16_t FakeHost::makeDirectory(const char* path) { return static_cast<int16_t>(logged("md", path, -5)); }
int16_t FakeHost::removeDirectory(const char* path) { return static_cast<int16_t>(logged("rd", path, -5)); }
int16_t FakeHost::changeDirectory(const char* path) { return static_cast<int16_t>(logged("cd", path, -3)); }
int16_t FakeHost::deleteFile(const char* path) { return static_cast<int16_t>(logged("delete", path, -2)); }

int16_t FakeHost::createFile(const char* path, uint16_t attributeBits) {
  return static_cast<int16_t>(logged("create", std::string(path) + " " + std::to_string(attributeBits), -5));
}

int16_t FakeHost::openFile(const char* path, uint8_t mode) {
  return static_cast<int16_t>(logged("open", std::string(path) + " " + std::to_string(mode), -2));
}

int16_t FakeHost::closeFile(uint16_t handle) {
  // Noted whatever the answer, so a close that reports an error still counts as attempted.
  closedHandles.push_back(static_cast<uint8_t>(handle));
  return static_cast<int16_t>(logged("close", std::to_string(handle), -6));
}

int16_t FakeHost::closeFileWithAttributes(uint16_t handle, uint16_t attributeBits) {
  closedHandles.push_back(static_cast<uint8_t>(handle));
  return static_cast<int16_t>(
      logged("closeWithAttributes", std::to_string(handle) + " " + std::to_string(attributeBits), -6));
}

// The buffer is left untouched, so a dosResult that reports bytes read supplies no data for them.
int32_t FakeHost::readFile(uint16_t handle, void*, uint16_t count) {
  return logged("read", std::to_string(handle) + " " + std::to_string(count), -6);
}

int64_t FakeHost::seekFile(uint16_t handle, uint8_t origin, int32_t offset) {
  return logged("seek", std::to_string(handle) + " " + std::to_string(origin) + " " + std::to_string(offset),
                -6);
}

int16_t FakeHost::fileAttributes(const char* path, uint8_t set, uint16_t attributeBits) {
  int32_t answer = -5;  // setting them is refused
  if (set == 0) {
    // The lookup is by the path in capitals, so the keys of attributes must be written in capitals
    // to be found.
    const auto found = attributes.find(upperCased(path));
    answer = found == attributes.end() ? -2 : found->second;
  }
  return static_cast<int16_t>(
      logged("attributes",
             std::string(path) + " " + std::to_string(set) + " " + std::to_string(attributeBits), answer));
}

int16_t FakeHost::currentDirectory(uint8_t drive, char* buffer) {
  // Raised before the call is logged, so a failing call leaves no "cwd" in the log.
  if (directoryFails) raiseRecovery(Abort);
  std::strncpy(buffer, directory.c_str(), 63);
  buffer[63] = '\0';
  return static_cast<int16_t>(logged("cwd", std::to_string(drive), 0));
}

int16_t FakeHost::findFirst(const char* pattern, uint16_t attributeBits) {
  searchPatterns.emplace_back(pattern);
  const int32_t result =
      logged("findFirst", std::string(pattern) + " " + std::to_string(attributeBits), searchResult);
  // The record is filled in only when the search succeeds and a transfer address is set. The name
  // goes to byte 30, its place in a DOS search record; attributes, size and stamp stay zero.
  if (result == 0 && transferAddress != nullptr) {
    std::memset(transferAddress, 0, host::searchRecordSize);
    std::strcpy(reinterpret_cast<char*>(transferAddress) + 30, "FOUND.TXT");
  }
  return static_cast<int16_t>(result);
}

// With no arguments the log entry is "findNext " with the blank at its end, and a comparison must
// include it.
int16_t FakeHost::findNext() { return static_cast<int16_t>(logged("findNext", "", -18)); }

int16_t FakeHost::renameFile(const char* oldPath, const char* newPath) {
  return static_cast<int16_t>(logged("rename", std::string(oldPath) + " " + newPath, -5));
}

int16_t FakeHost::fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) {
  // Logged before the stamp is replaced, so on a read (set is 0) the log shows what the caller's
  // record held beforehand.
  const int32_t result = logged("stamp",
                                std::to_string(handle) + " " + std::to_string(set) + " " +
                                    std::to_string(stamp.time) + " " + std::to_string(stamp.date),
                                0);
  if (set == 0) stamp = stampResult;
  return static_cast<int16_t>(result);
}

// --- Native: queues ---

uint16_t FakeHost::createQueue(uint8_t* descriptor) {
  if (std::memcmp(descriptor + 6, "DOzod   ", 8) == 0) consoleQueueExists = true;
  return 0;
}

// The console queue can be opened only once it has been created; any other queue opens at once.
uint16_t FakeHost::openQueue(uint8_t* block) {
  if (!isConsoleQueue(block)) return 0;
  return consoleQueueExists ? 0 : 1;
}

// The shell locks only the disk queue by waiting on it.
uint16_t FakeHost::readQueue(uint8_t* block) {
  // The queue is recognised by the address of the shell's own block, not by name, so a copy of the
  // block would be rejected. The depth counted here is what diskEntry uses to note whether a disk
  // call was made under the lock.
  if (block != shell.diskQueue) throw std::logic_error("lock on a queue other than the disk queue");
  ++queueDepth;
  return 0;
}

uint16_t FakeHost::readQueueConditional(uint8_t* block) {
  // Does not wait: 1 means no token was there to take, 0 that one was taken. Each write to the
  // console queue adds a token.
  if (!isConsoleQueue(block) || consoleTokens_ == 0) return 1;
  --consoleTokens_;
  return 0;
}

uint16_t FakeHost::writeQueue(uint8_t* block) {
  if (isConsoleQueue(block)) {
    ++consoleTokens_;
  } else if (block == shell.diskQueue) {
    --queueDepth;
  } else {
    throw std::logic_error("unlock of a queue the shell does not write");
  }
  return 0;
}

// --- Native: memory and drives ---

uint8_t* FakeHost::segment(uint16_t number) {
  // A segment comes into being as 64 KiB of zeros when first asked for. Each has memory of its
  // own, so unlike on the real machine, bytes past the end of one paragraph do not appear in the
  // next segment.
  auto& bytes = segments_[number];
  if (bytes.empty()) bytes.assign(65536, 0);
  return bytes.data();
}

uint8_t FakeHost::servingDrive(uint8_t drive) {
  // An explicit mapping wins over the drive itself; FFh says that nothing serves the drive.
  if (const auto mapped = serving_.find(drive); mapped != serving_.end()) return mapped->second;
  return drives_.count(drive) != 0 ? drive : 0xFF;
}

void FakeHost::resetDrives(uint16_t mask) { lastResetMask = mask; }

void FakeHost::writeParameters(uint16_t drive) {
  uint8_t* sys = segment(systemSegment);
  const uint16_t h = headerOffset(drive);
  const uint16_t p = parametersOffset(drive);
  std::memset(sys + h, 0, 16);
  host::pokeWord(sys + h + host::dhParameters, p);
  std::memset(sys + p, 0, host::driveParametersSize);
  const Drive& d = drives_.at(drive);
  if (!d.zeb) {
    // FFFFh in this word marks a drive without a ZEB disk, and the rest of its record stays zero.
    host::pokeWord(sys + p + host::dpSectorsPerTrack, 0xFFFF);
    return;
  }
  const FakeGeometry& g = d.geometry;
  host::pokeWord(sys + p + host::dpSectorsPerTrack, g.sectorsPerTrack);
  sys[p + host::dpBlockShift] = shiftOf(g.blockSize);
  sys[p + host::dpExtentMask] = g.extentMask();
  host::pokeWord(sys + p + host::dpHighestBlock, g.highestBlock());
  host::pokeWord(sys + p + host::dpHighestEntry, static_cast<uint16_t>(g.directoryEntries - 1));
  uint16_t alloc = 0;
  // One bit per directory block from the top down: two blocks give C000h, stored as C0h and 00h.
  // The map has room for 16.
  for (uint16_t i = 0; i < g.directoryBlocks() && i < 16; ++i)
    alloc = static_cast<uint16_t>(alloc | (0x8000 >> i));
  sys[p + host::dpDirAlloc0] = static_cast<uint8_t>(alloc >> 8);
  sys[p + host::dpDirAlloc1] = static_cast<uint8_t>(alloc & 0xFF);
  host::pokeWord(sys + p + host::dpReservedTracks, g.reservedTracks);
  sys[p + host::dpSectorShift] = shiftOf(g.sectorSize);
}

void FakeHost::patchParameters(uint16_t drive, uint16_t offset, uint8_t value) {
  // Changes only the record the shell reads, not the drive's geometry. A changed sector shift thus
  // makes transfer refuse requests, as on a drive with a damaged record.
  segment(systemSegment)[parametersOffset(drive) + offset] = value;
}

void FakeHost::addZebImage(uint16_t drive, const FakeGeometry& geometry, std::vector<uint8_t> raw) {
  Drive d;
  d.zeb = true;
  d.geometry = geometry;
  d.raw = std::move(raw);
  d.skewTable = makeSkewTable(geometry.sectorsPerTrack, geometry.skew);
  // Replaces a drive already there, with its faults and select status. The drive must be stored
  // before writeParameters, which looks it up.
  drives_[drive] = std::move(d);
  writeParameters(drive);
}

void FakeHost::addZebDrive(uint16_t drive, const FakeGeometry& geometry, const std::string& label,
                           bool stamps) {
  // Starts from an empty image and writes only the directory blocks. Data blocks need no filling,
  // as what is not in the image reads as E5h.
  addZebImage(drive, geometry, {});
  const uint16_t perBlock = static_cast<uint16_t>(geometry.blockSize / 32);
  for (uint16_t b = 0; b < geometry.directoryBlocks(); ++b) {
    std::vector<uint8_t> bytes(geometry.blockSize, 0xE5);
    for (uint16_t k = 0; k < perBlock; ++k) {
      uint8_t* e = bytes.data() + 32 * k;
      const uint32_t i = static_cast<uint32_t>(b) * perBlock + k;
      // With stamps on, the last of every four entries (3, 7, 11 and so on) is a stamp entry. The
      // index runs across blocks, and the label can take only entry 0.
      if (stamps && i % 4 == 3) {
        std::memset(e, 0, 32);
        e[0] = 0x21;
      } else if (i == 0 && !label.empty()) {
        std::memset(e, 0, 32);
        e[0] = 0x20;
        std::memset(e + 1, ' ', 11);
        std::memcpy(e + 1, label.data(), std::min<std::size_t>(label.size(), 11));
      }
    }
    putBlock(drive, b, bytes);
  }
}

void FakeHost::addDosDrive(uint16_t drive) {
  drives_[drive] = Drive{};
  writeParameters(drive);
}

// The logical sector is mapped through the skew table, on reserved tracks as well. With 26 sectors
// of 128 bytes and a skew of 6, track 2 sector 1 is the 7th on its track: (52 + 7 - 1) * 128 =
// 7424.
std::size_t FakeHost::sectorOffset(const Drive& d, uint32_t track, uint32_t sector) const {
  const FakeGeometry& g = d.geometry;
  return (static_cast<std::size_t>(track) * g.sectorsPerTrack + d.skewTable.at(sector) - 1) * g.sectorSize;
}

// One sector of the raw image; what lies beyond the image's end reads as E5h.
void FakeHost::appendSector(const Drive& d, std::size_t at, std::vector<uint8_t>& out) const {
  const std::size_t size = d.geometry.sectorSize;
  // An image may stop in the middle of a sector: 128 bytes at 960 in an image of 1000 give 40
  // bytes from it and 88 of E5h.
  const std::size_t present = at >= d.raw.size() ? 0 : std::min(size, d.raw.size() - at);
  if (present > 0) out.insert(out.end(), d.raw.data() + at, d.raw.data() + at + present);
  out.insert(out.end(), size - present, 0xE5);
}

std::vector<uint8_t> FakeHost::block(uint16_t drive, uint16_t number) const {
  const Drive& d = drives_.at(drive);
  const FakeGeometry& g = d.geometry;
  std::vector<uint8_t> bytes;
  const uint32_t perBlock = g.blockSize / g.sectorSize;
  for (uint32_t s = 0; s < perBlock; ++s) {
    // Sectors are counted through from the first data track. Block 5 of 1 KiB with 128-byte
    // sectors begins at index 40, which at 26 per track is sector 14 of the second data track.
    const uint32_t index = number * perBlock + s;
    appendSector(d, sectorOffset(d, index / g.sectorsPerTrack + g.reservedTracks, index % g.sectorsPerTrack),
                 bytes);
  }
  return bytes;
}

void FakeHost::putBlock(uint16_t drive, uint16_t number, const std::vector<uint8_t>& bytes) {
  Drive& d = drives_.at(drive);
  const FakeGeometry& g = d.geometry;
  const uint32_t perBlock = g.blockSize / g.sectorSize;
  for (uint32_t s = 0; s < perBlock; ++s) {
    const uint32_t index = number * perBlock + s;
    const std::size_t at =
        sectorOffset(d, index / g.sectorsPerTrack + g.reservedTracks, index % g.sectorsPerTrack);
    // The image grows only as far as it is written, and the gap is filled with E5h so that it
    // reads as before. The caller must pass a whole block of bytes.
    if (d.raw.size() < at + g.sectorSize) d.raw.resize(at + g.sectorSize, 0xE5);
    std::memcpy(d.raw.data() + at, bytes.data() + s * g.sectorSize, g.sectorSize);
  }
}

std::vector<uint8_t> FakeHost::entry(uint16_t drive, uint16_t index) const {
  const uint16_t perBlock = static_cast<uint16_t>(drives_.at(drive).geometry.blockSize / 32);
  const std::vector<uint8_t> b = block(drive, static_cast<uint16_t>(index / perBlock));
  const auto start = b.begin() + (index % perBlock) * 32;
  return std::vector<uint8_t>(start, start + 32);
}

void FakeHost::putEntry(uint16_t drive, uint16_t index, const std::vector<uint8_t>& bytes) {
  const uint16_t perBlock = static_cast<uint16_t>(drives_.at(drive).geometry.blockSize / 32);
  // The whole block is read, changed and written back, which keeps the neighbouring entries. Pass
  // 32 bytes: fewer leave the old tail, more run on into the next entry.
  std::vector<uint8_t> b = block(drive, static_cast<uint16_t>(index / perBlock));
  std::copy(bytes.begin(), bytes.end(), b.begin() + (index % perBlock) * 32);
  putBlock(drive, static_cast<uint16_t>(index / perBlock), b);
}

void FakeHost::setMediaChanged(uint16_t drive) {
  segment(systemSegment)[headerOffset(drive) + host::dhMediaChanged] = 1;
}

// The status is answered for that many selects and then the drive works again; a negative count
// never runs out.
void FakeHost::setSelectStatus(uint16_t drive, uint8_t biosStatus, int attempts) {
  drives_.at(drive).selectStatus = biosStatus;
  drives_.at(drive).selectAttempts = attempts;
}

void FakeHost::excludeDrive(uint16_t drive) {
  host::pokeWord(segment(processSegment) + host::pdExcludedDrivesOffset, excludedSegment);
  uint8_t* record = segment(excludedSegment);
  // Offset and segment of a table at 0010h in this same segment. Each drive has two bytes there
  // after the first two, and setting the bit with "or" keeps drives excluded earlier.
  host::pokeWord(record + 4, 0x0010);
  host::pokeWord(record + 6, excludedSegment);
  record[0x10 + 2 + 2 * drive] |= 0x80;
}

uint16_t FakeHost::transfer(Drive& d, bool write, const host::IoRequest& r) {
  const FakeGeometry& g = d.geometry;
  if (write && d.writeProtected) return 0x0002;
  // The drive moves sectors of the size on its medium: a request counted in sectors of another
  // size (its record damaged) finds none, as a controller set for the wrong size would.
  if (segment(systemSegment)[parametersOffset(r.drive) + host::dpSectorShift] != shiftOf(g.sectorSize))
    return 0x0401;
  // Every sector is checked before the first one is moved, so a failing request changes neither
  // image nor buffer. Sectors run on over the track's end: two from track 2, sector 25 of 26 are
  // that one and track 3, sector 0.
  for (uint32_t i = 0; i < r.sectorCount; ++i) {
    const uint32_t index = static_cast<uint32_t>(r.track) * g.sectorsPerTrack + r.sector + i;
    const uint32_t track = index / g.sectorsPerTrack;
    const uint32_t sector = index % g.sectorsPerTrack;
    if (track >= g.tracks) return 0x0401;
    for (auto& f : d.faults) {
      if (f.track == track && f.sector == sector && f.onWrite == write && f.attempts != 0) {
        // A positive count is used up with each hit and a fault at 0 is spent; a negative one
        // stays for good.
        if (f.attempts > 0) --f.attempts;
        return f.status;
      }
    }
  }
  for (uint32_t i = 0; i < r.sectorCount; ++i) {
    const uint32_t index = static_cast<uint32_t>(r.track) * g.sectorsPerTrack + r.sector + i;
    // The request's track counts from the start of the disk, so the reserved tracks are not added
    // here as they are in block().
    const std::size_t at = sectorOffset(d, index / g.sectorsPerTrack, index % g.sectorsPerTrack);
    uint8_t* bytes = r.buffer + i * g.sectorSize;
    if (write) {
      if (d.raw.size() < at + g.sectorSize) d.raw.resize(at + g.sectorSize, 0xE5);
      std::memcpy(d.raw.data() + at, bytes, g.sectorSize);
    } else {
      std::vector<uint8_t> sector;
      appendSector(d, at, sector);
      std::memcpy(bytes, sector.data(), g.sectorSize);
    }
  }
  return 0;
}

// Select answers the drive header's offset (or the BIOS status set for the drive, 80h "not
// ready" for a drive the fake does not have); read and write move sectors of a ZEB image.
uint16_t FakeHost::diskEntry(uint16_t function, uint16_t cx, uint16_t, const host::IoRequest* request) {
  DiskCall call;
  call.function = function;
  call.drive = cx;
  call.queueHeld = queueDepth == 1;
  if (request != nullptr) {
    call.track = request->track;
    call.sector = request->sector;
    call.count = request->sectorCount;
  }
  // Recorded before the drive is looked up, so calls to absent drives and failing ones are in the
  // log too.
  diskCalls.push_back(call);
  auto it = drives_.find(cx);
  if (function == host::diskSelect) {
    if (onSelect) onSelect();
    if (it == drives_.end()) return 0x80;
    Drive& d = it->second;
    if (d.selectStatus != 0 && d.selectAttempts != 0) {
      if (d.selectAttempts > 0) --d.selectAttempts;
      return d.selectStatus;
    }
    return headerOffset(cx);
  }
  // A plain DOS drive can be selected but has no sectors to move, so reads and writes on it fail
  // here.
  if (it == drives_.end() || !it->second.zeb || request == nullptr) return 0x00FF;
  return transfer(it->second, function == host::diskWrite, *request);
}

// Only the exit exception is caught; others, such as the logic errors of the queue calls, go on to
// the test.
int runShell(FakeHost&, const char* tail) {
  try {
    programStart(tail);
  } catch (const platform::ProcessExit& exit) {
    return exit.code;
  }
  return -1;  // not reached: programStart ends only through terminate
}

}  // namespace zebsh::testing
