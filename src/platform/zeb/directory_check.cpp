#include "platform/zeb/directory_check.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

namespace {

constexpr std::size_t entryBytes = 32;
constexpr std::size_t recordBytes = 128;
constexpr std::size_t stampPlace = 0x60;  // of the four entries of a record, the last
constexpr uint8_t labelUser = 0x20;
constexpr uint8_t stampUser = 0x21;
constexpr uint8_t highestUser = 31;
constexpr uint8_t extentsInByte12 = 32;
constexpr uint8_t fullCount = 0x80;
constexpr uint64_t logicalExtentBytes = 16384;

bool nameByte(uint8_t byte) {
  const uint8_t c = byte & 0x7F;
  return c >= 0x20 && c < 0x7F;
}

// Name and type as DIR shows them: blanks dropped, a point before a type that is not blank.
std::string shownName(const uint8_t* entry) {
  std::string name;
  for (int i = 1; i <= 11; ++i) {
    const char c = static_cast<char>(entry[i] & 0x7F);
    if (i == 9 && c != ' ') name += '.';
    if (c != ' ') name += c;
  }
  return name;
}

// The attribute bits of an entry: bit 7 of each name byte.
uint16_t attributeBits(const uint8_t* entry) {
  uint16_t bits = 0;
  for (int i = 1; i <= 11; ++i) bits = static_cast<uint16_t>(bits << 1 | entry[i] >> 7);
  return bits;
}

std::string hex(uint8_t byte) {
  const char* digits = "0123456789ABCDEF";
  return std::string{digits[byte >> 4], digits[byte & 15]} + "h";
}

// The first entry of each key, in an open-addressed table of entry numbers: the key is read
// from the directory's bytes, so a table of a directory's entries costs four bytes a slot.
class FirstEntries {
 public:
  explicit FirstEntries(uint32_t entries) : slots_(std::bit_ceil(std::size_t{entries} * 2 + 2), none) {}

  // The entry that first held the key of `index`; `index` itself when none did before it.
  template <typename Hash, typename Same>
  uint32_t first(uint32_t index, Hash hash, Same same) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash(index) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == none) return slots_[slot] = index;
      if (same(slots_[slot], index)) return slots_[slot];
    }
  }

 private:
  static constexpr uint32_t none = UINT32_MAX;
  std::vector<uint32_t> slots_;
};

class Examination {
 public:
  Examination(const std::vector<uint8_t>& directory, const ZebGeometry& g, DirectoryReading& reading,
              bool summarise)
      : g_(g),
        r_(reading),
        summarise_(summarise),
        directory_(directory.data()),
        groups_(static_cast<uint32_t>(directory.size() / entryBytes)),
        attributes_(static_cast<uint32_t>(directory.size() / entryBytes)),
        owners_(std::size_t{g.highestBlock()} + 1, noOwner) {}

  void entry(uint32_t index, const uint8_t* e, std::size_t placeInRecord) {
    const uint8_t user = e[0];
    if (user == formattedByte) return;
    if (user == stampUser) {
      if (placeInRecord == stampPlace)
        ++stampEntries_;
      else
        add(index,
            "entry " + std::to_string(index) + ": a stamp entry outside the fourth place of its record");
      return;
    }
    if (user != labelUser && user > highestUser) {
      add(index, "entry " + std::to_string(index) + ": user byte " + hex(user) +
                     " is no file's (0 to 31), label, stamp entry or free entry");
      return;
    }
    if (!std::all_of(e + 1, e + 12, nameByte) || (user != labelUser && (e[1] & 0x7F) == ' ')) {
      add(index, "entry " + std::to_string(index) + ": its name bytes are no " +
                     (user == labelUser ? "label" : "file name"));
      return;
    }
    ++r_.usedEntries;
    if (user == labelUser) {
      if (r_.label.empty()) r_.label = shownName(e);
      return;
    }
    file(index, e);
  }

  void finish(uint32_t entries) {
    const uint32_t records = static_cast<uint32_t>(entries * entryBytes / recordBytes);
    r_.stamps = records > 0 && stampEntries_ == records;
    if (stampEntries_ != 0 && stampEntries_ != records)
      add(0, "stamp entries in " + std::to_string(stampEntries_) + " of the " + std::to_string(records) +
                 " directory records (a formatter puts one in every record or in none)");
  }

 private:
  static constexpr uint32_t noOwner = UINT32_MAX;

  void add(uint32_t index, std::string text, bool againstGeometry = true) {
    r_.findings.push_back({index, std::move(text), againstGeometry});
  }

  const uint8_t* at(uint32_t index) const { return directory_ + std::size_t{index} * entryBytes; }

  // How a finding names a file entry; built only for a finding.
  std::string who(uint32_t index) const {
    const uint8_t* e = at(index);
    return "entry " + std::to_string(index) + " (" + shownName(e) + ", user " + std::to_string(e[0]) + ")";
  }

  // User and name without the attribute bits: the file the entry belongs to.
  uint64_t fileHash(uint32_t index) const {
    const uint8_t* e = at(index);
    uint64_t h = 14695981039346656037u ^ e[0];
    for (int i = 1; i <= 11; ++i) h = (h * 1099511628211u) ^ (e[i] & 0x7F);
    return h * 1099511628211u;
  }

  bool sameFile(uint32_t a, uint32_t b) const {
    const uint8_t* x = at(a);
    const uint8_t* y = at(b);
    if (x[0] != y[0]) return false;
    for (int i = 1; i <= 11; ++i)
      if ((x[i] & 0x7F) != (y[i] & 0x7F)) return false;
    return true;
  }

  // Only file entries with an extent in either layout enter the group table.
  uint32_t group(uint32_t index) const { return uint32_t(entryExtent(at(index))) / (g_.extentMask() + 1u); }

  void file(uint32_t index, const uint8_t* e) {
    const uint8_t user = e[0];
    const int32_t extent = entryExtent(e);
    if (extent < 0) {
      add(index, who(index) + ": extent bytes " + hex(e[12]) + " and " + hex(e[14]) + " fit neither layout");
      return;
    }
    const uint64_t dataBytes = uint64_t{g_.highestBlock() + 1u - g_.directoryBlocks()} * g_.blockSize;
    bool countsFit = true;
    if (uint64_t(extent) * logicalExtentBytes > dataBytes) {
      add(index, who(index) + ": extent " + std::to_string(extent) + " lies past the end of the medium");
      countsFit = false;
    }
    if (e[13] > fullCount) {
      add(index, who(index) + ": byte count " + std::to_string(e[13]) + " is over 128");
      countsFit = false;
    }
    if (e[15] > fullCount) {
      add(index, who(index) + ": record count " + std::to_string(e[15]) + " is over 128");
      countsFit = false;
    }
    const uint32_t named = blocks(index, e);
    const uint32_t mask = g_.extentMask();
    if (countsFit) {
      const uint64_t recordBytesUsed = (uint64_t(uint32_t(extent) & mask) * fullCount + e[15]) * recordBytes;
      const uint64_t needed = (recordBytesUsed + g_.blockSize - 1) / g_.blockSize;
      // The layer's old writer took one more, empty block after a file that ends on a block.
      const uint64_t allowed = needed + (recordBytesUsed % g_.blockSize == 0 ? 1 : 0);
      if (named > allowed)
        add(index, who(index) + ": holds " + std::to_string(named) + " blocks, its " +
                       std::to_string(recordBytesUsed / recordBytes) + " records need " +
                       std::to_string(needed));
    }
    const uint32_t groupNumber = uint32_t(extent) / (mask + 1);
    const uint32_t groupOwner = groups_.first(
        index, [&](uint32_t i) { return fileHash(i) ^ group(i); },
        [&](uint32_t a, uint32_t b) { return sameFile(a, b) && group(a) == group(b); });
    if (groupOwner != index)
      add(index, who(index) + " and " + who(groupOwner) + " hold the same extent group " +
                     std::to_string(groupNumber) + " of the file");
    const uint32_t firstOfFile = attributes_.first(
        index, [&](uint32_t i) { return fileHash(i); },
        [&](uint32_t a, uint32_t b) { return sameFile(a, b); });
    if (firstOfFile != index && attributeBits(at(firstOfFile)) != attributeBits(e))
      add(index,
          who(index) + " and entry " + std::to_string(firstOfFile) + " of the file have different attributes",
          false);
    if (!summarise_) return;
    DirectoryFileSummary& summary = r_.files[{user, shownName(e)}];
    ++summary.entries;
    if (countsFit) {
      uint64_t bytes = uint64_t(extent) * logicalExtentBytes + uint64_t{e[15]} * recordBytes;
      if (e[13] != 0 && e[15] != 0) bytes = bytes - recordBytes + e[13];
      summary.bytes = std::max(summary.bytes, bytes);
    }
  }

  // Checks the entry's block numbers and counts them.
  uint32_t blocks(uint32_t index, const uint8_t* e) {
    const bool wide = g_.wideBlockMap();
    uint32_t named = 0;
    for (std::size_t i = 16; i < entryBytes; i += wide ? 2 : 1) {
      const uint16_t block = wide ? static_cast<uint16_t>(e[i] | e[i + 1] << 8) : e[i];
      if (block == 0) continue;
      ++named;
      if (block < g_.directoryBlocks()) {
        add(index, who(index) + ": names block " + std::to_string(block) + ", which holds the directory");
      } else if (block > g_.highestBlock()) {
        add(index, who(index) + ": names block " + std::to_string(block) + ", past the medium's last block " +
                       std::to_string(g_.highestBlock()));
      } else if (owners_[block] != noOwner) {
        add(index,
            who(index) + ": block " + std::to_string(block) + " is also named by " + who(owners_[block]));
      } else {
        owners_[block] = index;
        r_.blocks.push_back(block);
      }
    }
    return named;
  }

  const ZebGeometry& g_;
  DirectoryReading& r_;
  bool summarise_;  // the files' summaries are made
  const uint8_t* directory_;
  uint32_t stampEntries_ = 0;
  FirstEntries groups_;           // by user, name and extent group
  FirstEntries attributes_;       // by user and name: the entry whose attributes the others must have
  std::vector<uint32_t> owners_;  // by data block: the entry that names it first
};

}  // namespace

bool DirectoryReading::fitsGeometry() const { return readable && firstAgainstGeometry() == nullptr; }

const DirectoryFinding* DirectoryReading::firstAgainstGeometry() const {
  for (const DirectoryFinding& f : findings)
    if (f.againstGeometry) return &f;
  return nullptr;
}

int32_t entryExtent(const uint8_t* entry) {
  if (entry[12] < extentsInByte12) return entry[14] * extentsInByte12 + entry[12];
  return entry[14] == 0 ? entry[12] : -1;
}

DirectoryReading examineDirectory(const std::vector<uint8_t>& directory, const ZebGeometry& g,
                                  FileSummaries summaries) {
  DirectoryReading reading;
  Examination examination(directory, g, reading, summaries == FileSummaries::made);
  const uint32_t entries = static_cast<uint32_t>(directory.size() / entryBytes);
  for (uint32_t i = 0; i < entries; ++i)
    examination.entry(i, directory.data() + std::size_t{i} * entryBytes, i * entryBytes % recordBytes);
  examination.finish(entries);
  return reading;
}

DirectoryReading readDirectory(const ImageFile& file, const ZebGeometry& g, FileSummaries summaries) {
  // The directory's tracks in one read, whatever the skew puts where within them; past the end
  // of a short image they read as freshly formatted.
  const uint64_t start = g.offset + uint64_t{g.reservedTracks} * g.trackBytes();
  std::vector<uint8_t> tracks(static_cast<std::size_t>(g.offset + g.bytesThroughDirectory() - start));
  const int64_t got = file.readAt(start, tracks.data(), tracks.size());
  if (got < 0) {
    DirectoryReading failed;
    failed.readable = false;
    return failed;
  }
  std::fill(tracks.begin() + got, tracks.end(), formattedByte);
  // Without skew the blocks lie in the tracks in their order.
  if (g.skew <= 1) {
    tracks.resize(std::size_t{g.directoryBlocks()} * g.blockSize);
    return examineDirectory(tracks, g, summaries);
  }
  const std::vector<uint8_t> skew = g.skewTable();
  std::vector<uint8_t> directory(std::size_t{g.directoryBlocks()} * g.blockSize);
  for (uint32_t b = 0; b < g.directoryBlocks(); ++b) {
    const uint32_t index = b * g.sectorsPerBlock();
    const auto track = static_cast<uint16_t>(g.reservedTracks + index / g.sectorsPerTrack);
    const auto sector = static_cast<uint16_t>(index % g.sectorsPerTrack);
    uint8_t* block = directory.data() + std::size_t{b} * g.blockSize;
    for (const SectorRun& run : planTransfer(g, skew, track, sector, g.sectorsPerBlock()))
      std::memcpy(block + run.bufferOffset, tracks.data() + (run.fileOffset - start), run.bytes);
  }
  return examineDirectory(directory, g, summaries);
}

}  // namespace zebsh::platform
