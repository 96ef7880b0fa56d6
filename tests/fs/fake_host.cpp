/*
 * Plays the machine for the code under test: disk drives, console and file calls, all held in
 * memory. Adding a drive stores its geometry and raw bytes and writes a header and parameter
 * record into a fake segment; selecting the drive returns that header's offset. Sector transfers
 * and the block helpers share one mapping through the skew table, so a test sees the same bytes as
 * the code it drives. Disk requests and most file calls are logged, and the file calls answer with
 * preset results. The object binds itself as the global host and resets the shared shell state, so
 * only one should live at a time.
 */
#include "fake_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/shell_state.h"
#include "host/host.h"
#include "platform/platform.h"

namespace zebsh::testing {

// Reserved tracks do not count, and a partial block at the end is dropped: 78 usable tracks of
// nine 512-byte sectors are 359424 bytes, 175 whole blocks of 2048, so the result is 174.
uint16_t FakeGeometry::highestBlock() const {
  const uint32_t bytes = static_cast<uint32_t>(tracks - reservedTracks) * sectorsPerTrack * sectorSize;
  return static_cast<uint16_t>(bytes / blockSize - 1);
}

// Counts the 16 KiB units one entry's map covers, less one. Sixteen slots of 2048-byte blocks
// cover 32 KiB and give 1. The map must cover at least 16 KiB, or the subtraction wraps to 255.
uint8_t FakeGeometry::extentMask() const {
  const uint32_t slots = wideMap() ? 8 : 16;
  return static_cast<uint8_t>(slots * blockSize / 16384 - 1);
}

FakeGeometry sssd8Format() { return FakeGeometry{}; }
// 256 tracks of 32 sectors make 4 MiB, or 1024 blocks of 4096 bytes, so block numbers no longer
// fit in a byte.
FakeGeometry hd4mFormat() { return FakeGeometry{512, 32, 256, 0, 4096, 1024, 0}; }
FakeGeometry dd5Format() { return FakeGeometry{512, 9, 80, 2, 2048, 128, 0}; }

// The same seed gives the same bytes on every run, so a failing case can be repeated. The bytes
// come from bits 16 to 23 because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> patternBytes(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

namespace {
// Doublings of 128 needed to reach the size: 128 gives 0, 512 gives 2, 2048 gives 4.
uint8_t shiftOf(uint16_t size) {
  uint8_t shift = 0;
  while ((128u << shift) < size) ++shift;
  return shift;
}

// Logical sector i lies at physical sector skew * i mod count, moved on to the next free place.
std::vector<uint8_t> makeSkewTable(uint16_t count, uint16_t skew) {
  // Entries are physical sector numbers counted from 1. With 26 sectors and a skew of 6, sector 13
  // falls on 78 mod 26 = 0, which sector 0 already holds, so it moves to place 1 and is stored as
  // 2.
  std::vector<uint8_t> table(count);
  std::vector<bool> taken(count, false);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t p = skew <= 1 ? i : static_cast<uint16_t>((skew * i) % count);
    while (taken[p]) p = static_cast<uint16_t>((p + 1) % count);
    taken[p] = true;
    table[i] = static_cast<uint8_t>(p + 1);
  }
  return table;
}
}  // namespace

MediaFakeHost::MediaFakeHost() {
  handles.fill(0xFF);
  // The three standard handles share entry 1, the console; writeFile checks this value to tell
  // redirected output apart.
  handles[0] = handles[1] = handles[2] = 1;
  date = host::DosDate{1991, 5, 6, 1};
  time = host::DosTime{7, 8, 9, 0};
  host::bind(this, this);
  resetShellState();
  // Must follow the reset, which works on the same shell state.
  shell.commandRunning = true;
  addDosDrive(2);
}

// Unbinding keeps the global host pointers from outliving this object.
MediaFakeHost::~MediaFakeHost() {
  resetShellState();
  host::bind(nullptr, nullptr);
}

// A segment comes into being zeroed at its first use, with the full 64 KiB, so any 16-bit offset
// lies inside it.
uint8_t* MediaFakeHost::segment(uint16_t number) {
  auto& bytes = segments_[number];
  if (bytes.empty()) bytes.assign(65536, 0);
  return bytes.data();
}

// The drive must already be in drives_, since its geometry is read from there.
void MediaFakeHost::writeParameters(uint16_t drive) {
  uint8_t* sys = segment(systemSegment);
  const uint16_t h = headerOffset(drive);
  const uint16_t p = parametersOffset(drive);
  std::memset(sys + h, 0, 16);
  sys[h + host::dhParameters] = static_cast<uint8_t>(p & 0xFF);
  sys[h + host::dhParameters + 1] = static_cast<uint8_t>(p >> 8);
  std::memset(sys + p, 0, host::driveParametersSize);
  const Drive& d = drives_.at(drive);
  // A drive of the other kind gets FFFFh in the first word of its record and zeros after it.
  if (!d.zeb) {
    sys[p] = 0xFF;
    sys[p + 1] = 0xFF;
    return;
  }
  const FakeGeometry& g = d.geometry;
  host::pokeWord(sys + p + host::dpSectorsPerTrack, g.sectorsPerTrack);
  sys[p + host::dpBlockShift] = shiftOf(g.blockSize);
  sys[p + host::dpExtentMask] = g.extentMask();
  host::pokeWord(sys + p + host::dpHighestBlock, g.highestBlock());
  host::pokeWord(sys + p + host::dpHighestEntry, static_cast<uint16_t>(g.directoryEntries - 1));
  // One bit per directory block, from the top down: two blocks give C000h, stored as C0h and then
  // 00h.
  uint16_t alloc = 0;
  for (uint16_t i = 0; i < g.directoryBlocks() && i < 16; ++i)
    alloc = static_cast<uint16_t>(alloc | (0x8000 >> i));
  sys[p + host::dpDirAlloc0] = static_cast<uint8_t>(alloc >> 8);
  sys[p + host::dpDirAlloc1] = static_cast<uint8_t>(alloc & 0xFF);
  host::pokeWord(sys + p + host::dpReservedTracks, g.reservedTracks);
  sys[p + host::dpSectorShift] = shiftOf(g.sectorSize);
}

// Changes only the record the code under test reads. Transfers keep using the stored geometry, so
// the two can be made to contradict each other.
void MediaFakeHost::patchParameters(uint16_t drive, uint16_t offset, uint8_t value) {
  segment(systemSegment)[parametersOffset(drive) + offset] = value;
}

// The image may be shorter than the medium; the rest reads as E5h. An earlier drive of the same
// number is replaced, along with its faults and select status.
void MediaFakeHost::addZebImage(uint16_t drive, const FakeGeometry& geometry, std::vector<uint8_t> raw) {
  Drive d;
  d.zeb = true;
  d.geometry = geometry;
  d.raw = std::move(raw);
  d.skewTable = makeSkewTable(geometry.sectorsPerTrack, geometry.skew);
  drives_[drive] = std::move(d);
  writeParameters(drive);
}

// Starts from an empty image and writes just the directory blocks, every entry E5h unless a label
// or stamps are asked for.
void MediaFakeHost::addZebDrive(uint16_t drive, const FakeGeometry& geometry, const std::string& label,
                                bool stamps) {
  addZebImage(drive, geometry, {});
  const uint16_t perBlock = static_cast<uint16_t>(geometry.blockSize / 32);
  for (uint16_t b = 0; b < geometry.directoryBlocks(); ++b) {
    std::vector<uint8_t> bytes(geometry.blockSize, 0xE5);
    for (uint16_t k = 0; k < perBlock; ++k) {
      uint8_t* e = bytes.data() + 32 * k;
      const uint32_t i = static_cast<uint32_t>(b) * perBlock + k;
      // Every fourth entry, 3, 7, 11 and so on, becomes a stamp entry; the label, if given, takes
      // entry 0, so the two never collide.
      if (stamps && i % 4 == 3) {
        std::memset(e, 0, 32);
        e[0] = 0x21;
      } else if (i == 0 && !label.empty()) {
        std::memset(e, 0, 32);
        e[0] = 0x20;
        std::memset(e + 1, ' ', 11);
        // A short label keeps its padding blanks; a longer one is cut to 11 characters.
        std::memcpy(e + 1, label.data(), std::min<std::size_t>(label.size(), 11));
      }
    }
    putBlock(drive, b, bytes);
  }
}

void MediaFakeHost::addDosDrive(uint16_t drive) {
  drives_[drive] = Drive{};
  writeParameters(drive);
}

// The track counts from the start of the medium, reserved tracks included. The 1 taken off undoes
// the table's numbering from 1.
std::size_t MediaFakeHost::sectorOffset(const Drive& d, uint32_t track, uint32_t sector) const {
  const FakeGeometry& g = d.geometry;
  return (static_cast<std::size_t>(track) * g.sectorsPerTrack + d.skewTable.at(sector) - 1) * g.sectorSize;
}

// One sector of the raw image; what lies beyond the image's end reads as E5h.
void MediaFakeHost::appendSector(const Drive& d, std::size_t at, std::vector<uint8_t>& out) const {
  const std::size_t size = d.geometry.sectorSize;
  // The comparison comes first because the subtraction is unsigned and would wrap for a sector
  // beyond the image.
  const std::size_t present = at >= d.raw.size() ? 0 : std::min(size, d.raw.size() - at);
  if (present > 0) out.insert(out.end(), d.raw.data() + at, d.raw.data() + at + present);
  out.insert(out.end(), size - present, 0xE5);
}

std::vector<uint8_t> MediaFakeHost::block(uint16_t drive, uint16_t number) const {
  const Drive& d = drives_.at(drive);
  const FakeGeometry& g = d.geometry;
  std::vector<uint8_t> bytes;
  const uint32_t perBlock = g.blockSize / g.sectorSize;
  for (uint32_t s = 0; s < perBlock; ++s) {
    // Blocks are numbered from the first track after the reserved ones. With four sectors per
    // block, nine per track and two reserved tracks, block 3 starts at index 12: track 3, sector
    // 3.
    const uint32_t index = number * perBlock + s;
    const std::size_t at =
        sectorOffset(d, index / g.sectorsPerTrack + g.reservedTracks, index % g.sectorsPerTrack);
    appendSector(d, at, bytes);
  }
  return bytes;
}

// Needs at least a block's worth of bytes; more are ignored.
void MediaFakeHost::putBlock(uint16_t drive, uint16_t number, const std::vector<uint8_t>& bytes) {
  Drive& d = drives_.at(drive);
  const FakeGeometry& g = d.geometry;
  const uint32_t perBlock = g.blockSize / g.sectorSize;
  for (uint32_t s = 0; s < perBlock; ++s) {
    const uint32_t index = number * perBlock + s;
    const std::size_t at =
        sectorOffset(d, index / g.sectorsPerTrack + g.reservedTracks, index % g.sectorsPerTrack);
    // Skew can put a later physical sector first, so the gap before it is filled with E5h until
    // its own data comes.
    if (d.raw.size() < at + g.sectorSize) d.raw.resize(at + g.sectorSize, 0xE5);
    std::memcpy(d.raw.data() + at, bytes.data() + s * g.sectorSize, g.sectorSize);
  }
}

// With 1024-byte blocks, 32 entries each, entry 40 is the ninth of block 1, at byte 256.
std::vector<uint8_t> MediaFakeHost::entry(uint16_t drive, uint16_t index) const {
  const uint16_t perBlock = static_cast<uint16_t>(drives_.at(drive).geometry.blockSize / 32);
  const std::vector<uint8_t> b = block(drive, static_cast<uint16_t>(index / perBlock));
  const auto start = b.begin() + (index % perBlock) * 32;
  return std::vector<uint8_t>(start, start + 32);
}

// The whole block is read and written back so that the neighbouring entries survive. Fewer than 32
// bytes leave the tail of the old entry in place.
void MediaFakeHost::putEntry(uint16_t drive, uint16_t index, const std::vector<uint8_t>& bytes) {
  const uint16_t perBlock = static_cast<uint16_t>(drives_.at(drive).geometry.blockSize / 32);
  std::vector<uint8_t> b = block(drive, static_cast<uint16_t>(index / perBlock));
  std::copy(bytes.begin(), bytes.end(), b.begin() + (index % perBlock) * 32);
  putBlock(drive, static_cast<uint16_t>(index / perBlock), b);
}

void MediaFakeHost::setMediaChanged(uint16_t drive) {
  segment(systemSegment)[headerOffset(drive) + host::dhMediaChanged] = 1;
}

// Each select uses up one attempt, after which the drive answers normally; a negative count never
// runs out.
void MediaFakeHost::setSelectStatus(uint16_t drive, uint8_t biosStatus, int attempts) {
  drives_.at(drive).selectStatus = biosStatus;
  drives_.at(drive).selectAttempts = attempts;
}

// The process area leads to a record whose words at 4 and 6 give offset 10h and the segment of a
// table. Drive 3 has its flag at 10h + 2 + 6 = 18h, and earlier exclusions stay set.
void MediaFakeHost::excludeDrive(uint16_t drive) {
  uint8_t* pd = segment(processSegment);
  host::pokeWord(pd + host::pdExcludedDrivesOffset, excludedSegment);
  uint8_t* record = segment(excludedSegment);
  host::pokeWord(record + 4, 0x0010);
  host::pokeWord(record + 6, excludedSegment);
  record[0x10 + 2 + 2 * drive] |= 0x80;
}

uint8_t MediaFakeHost::servingDrive(uint8_t drive) {
  const auto it = serving_.find(drive);
  return it == serving_.end() ? drive : it->second;
}

void MediaFakeHost::resetDrives(uint16_t mask) {
  ++resets;
  lastResetMask = mask;
}

// The depth rises here and falls in writeQueue, so a test that finds it nonzero at the end has
// caught an unbalanced lock.
uint16_t MediaFakeHost::readQueue(uint8_t* block) {
  if (block != shell.diskQueue) throw std::logic_error("lock on a queue other than the disk queue");
  ++queueDepth;
  return 0;
}

uint16_t MediaFakeHost::writeQueue(uint8_t* block) {
  if (block != shell.diskQueue) throw std::logic_error("unlock of a queue other than the disk queue");
  --queueDepth;
  return 0;
}

uint16_t MediaFakeHost::transfer(Drive& d, bool write, const host::IoRequest& r) {
  const FakeGeometry& g = d.geometry;
  if (write && d.writeProtected) return 0x0002;
  // All sectors are checked before any is moved, so a failing request changes neither the image
  // nor the buffer.
  for (uint32_t i = 0; i < r.sectorCount; ++i) {
    // A run carries on into the next track: with nine sectors per track, four sectors from track
    // 4, sector 7 end at track 5, sector 1.
    const uint32_t index = static_cast<uint32_t>(r.track) * g.sectorsPerTrack + r.sector + i;
    const uint32_t track = index / g.sectorsPerTrack;
    const uint32_t sector = index % g.sectorsPerTrack;
    if (track >= g.tracks) return 0x0401;
    for (auto& f : d.faults) {
      // A fault hits only its own direction. A negative count lasts for good, and zero means it is
      // spent.
      if (f.track == track && f.sector == sector && f.onWrite == write && f.attempts != 0) {
        if (f.attempts > 0) --f.attempts;
        return f.status;
      }
    }
  }
  for (uint32_t i = 0; i < r.sectorCount; ++i) {
    const uint32_t index = static_cast<uint32_t>(r.track) * g.sectorsPerTrack + r.sector + i;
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

// Requests are logged before any check, so refused ones show up too. A function other than select
// or write is carried out as a read.
uint16_t MediaFakeHost::diskEntry(uint16_t function, uint16_t cx, uint16_t, const host::IoRequest* request) {
  DiskCall call;
  call.function = function;
  call.drive = cx;
  // True only at a depth of exactly one, so a nested lock does not count as held.
  call.queueHeld = queueDepth == 1;
  if (request != nullptr) {
    call.track = request->track;
    call.sector = request->sector;
    call.count = request->sectorCount;
  }
  diskCalls.push_back(call);
  auto it = drives_.find(cx);
  if (function == host::diskSelect) {
    if (it == drives_.end()) return 0x80;
    Drive& d = it->second;
    if (d.selectStatus != 0 && d.selectAttempts != 0) {
      if (d.selectAttempts > 0) --d.selectAttempts;
      return d.selectStatus;
    }
    return headerOffset(cx);
  }
  if (it == drives_.end() || !it->second.zeb || request == nullptr) return 0x00FF;
  return transfer(it->second, function == host::diskWrite, *request);
}

// Once the keys run out the answer is A, without an echo, so that a dialogue can end instead of
// asking forever; keysRanOut lets the test notice.
uint8_t MediaFakeHost::readKeyEcho() {
  if (keys.empty()) {
    keysRanOut = true;
    return 'A';
  }
  const char key = keys.front();
  keys.erase(keys.begin());
  console += key;
  return static_cast<uint8_t>(key);
}

// Handing back the old entry lets the caller restore it later.
uint8_t MediaFakeHost::swapHandleEntry(uint8_t handle, uint8_t value) {
  const uint8_t old = handles.at(handle);
  handles.at(handle) = value;
  return old;
}

uint8_t MediaFakeHost::selectDisk(uint8_t drive) {
  currentDrive = drive;
  return 26;
}

int16_t MediaFakeHost::logged(const std::string& call, const std::string& path) {
  dosCalls.push_back(call + " " + path);
  return static_cast<int16_t>(dosResult);
}

host::DiskFreeInfo MediaFakeHost::diskFree(uint8_t drive) {
  dosCalls.push_back("diskFree " + std::to_string(drive));
  return freeInfo;
}

int16_t MediaFakeHost::createFile(const char* path, uint16_t attributes) {
  return logged("create", std::string(path) + " " + std::to_string(attributes));
}

int16_t MediaFakeHost::openFile(const char* path, uint8_t mode) {
  return logged("open", std::string(path) + " " + std::to_string(mode));
}

int16_t MediaFakeHost::closeFile(uint16_t handle) { return logged("close", std::to_string(handle)); }

// The buffer is left untouched; dosResult alone plays the byte count or the error.
int32_t MediaFakeHost::readFile(uint16_t handle, void*, uint16_t count) {
  dosCalls.push_back("read " + std::to_string(handle) + " " + std::to_string(count));
  return dosResult;
}

int32_t MediaFakeHost::writeFile(uint16_t handle, const void* buffer, uint16_t count) {
  // Handle 1 really collects its text, sorted by where its table entry points, and stays out of
  // dosCalls. Other handles are logged and their bytes dropped.
  if (handle == 1) {
    std::string& sink = handles[1] == 1 ? console : redirected;
    sink.append(static_cast<const char*>(buffer), count);
    return count;
  }
  dosCalls.push_back("write " + std::to_string(handle) + " " + std::to_string(count));
  return dosResult;
}

int64_t MediaFakeHost::seekFile(uint16_t handle, uint8_t origin, int32_t offset) {
  dosCalls.push_back("seek " + std::to_string(handle) + " " + std::to_string(origin) + " " +
                     std::to_string(offset));
  return dosResult;
}

int16_t MediaFakeHost::fileAttributes(const char* path, uint8_t set, uint16_t attributes) {
  return logged("attributes",
                std::string(path) + " " + std::to_string(set) + " " + std::to_string(attributes));
}

// The name is filled in even when dosResult is an error; the buffer needs room for five bytes.
int16_t MediaFakeHost::currentDirectory(uint8_t drive, char* buffer) {
  std::strcpy(buffer, "WORK");
  return logged("cwd", std::to_string(drive));
}

// Throwing leaves the code under test without ending the test process.
void MediaFakeHost::terminate(uint8_t code) { throw platform::ProcessExit{code}; }

int16_t MediaFakeHost::findFirst(const char* pattern, uint16_t attributes) {
  return logged("findFirst", std::string(pattern) + " " + std::to_string(attributes));
}

int16_t MediaFakeHost::findNext() { return logged("findNext", ""); }

int16_t MediaFakeHost::renameFile(const char* oldPath, const char* newPath) {
  return logged("rename", std::string(oldPath) + " " + newPath);
}

// The log line is built before the stamp is overwritten, so it holds the values the caller passed
// in, even for a query.
int16_t MediaFakeHost::fileDateTime(uint16_t handle, uint8_t set, host::FileStamp& stamp) {
  dosCalls.push_back("stamp " + std::to_string(handle) + " " + std::to_string(set) + " " +
                     std::to_string(stamp.time) + " " + std::to_string(stamp.date));
  if (set == 0) stamp = stampResult;
  return static_cast<int16_t>(dosResult);
}

}  // namespace zebsh::testing
