#include "platform/zeb/image_check.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/zeb/image_file.h"
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

namespace {

constexpr std::size_t entryBytes = 32;
constexpr std::size_t recordBytes = 128;
constexpr std::size_t stampPlace = 0x60;  // of the four entries of a record, the last
constexpr uint8_t labelUser = 0x20;
constexpr uint8_t stampUser = 0x21;
constexpr uint8_t highestUser = 15;
constexpr uint8_t highestExtent = 0x1F;
constexpr uint8_t recordsPerExtent = 0x80;

// A size the image of this geometry can have: the whole medium, or a short image (as formatters
// write them, and as it grows by whole sectors) that holds at least the directory.
bool sizeFits(uint64_t size, const ZebGeometry& g, bool force) {
  if (size < g.offset + g.bytesThroughDirectory()) return false;
  if (size > g.offset + g.geometryBytes()) return force;
  return (size - g.offset) % g.sectorSize == 0;
}

bool nameByte(uint8_t byte) {
  const uint8_t c = byte & 0x7F;
  return c >= 0x20 && c < 0x7F;
}

enum class Entry { free, used, implausible };

// Free entries say nothing of the geometry; a label or a file entry that fits
// it does.
Entry classifyEntry(const uint8_t* entry, const ZebGeometry& g) {
  const uint8_t user = entry[0];
  if (user == formattedByte) return Entry::free;
  if (user != labelUser && user > highestUser) return Entry::implausible;
  if (!std::all_of(entry + 1, entry + 12, nameByte)) return Entry::implausible;
  if (user == labelUser) return Entry::used;
  if ((entry[1] & 0x7F) == ' ' || entry[12] > highestExtent || entry[13] > recordsPerExtent ||
      entry[15] > recordsPerExtent)
    return Entry::implausible;
  const uint16_t firstData = g.directoryBlocks();
  const uint16_t highest = g.highestBlock();
  const bool wide = g.wideBlockMap();
  for (std::size_t i = 16; i < entryBytes; i += wide ? 2 : 1) {
    const uint16_t block = wide ? static_cast<uint16_t>(entry[i] | entry[i + 1] << 8) : entry[i];
    if (block != 0 && (block < firstData || block > highest)) return Entry::implausible;
  }
  return Entry::used;
}

// Reads the directory as the file-system layer would, block by block through the skew; beyond
// the end of a short image the medium reads as formatted. The number of labels and file entries
// found, or nothing when an entry is one no ZEB file system writes.
std::optional<uint32_t> usedEntries(const ImageFile& file, const ZebGeometry& g) {
  const std::vector<uint8_t> skew = g.skewTable();
  std::vector<uint8_t> block(g.blockSize);
  uint32_t used = 0, stampedRecords = 0;
  for (uint32_t b = 0; b < g.directoryBlocks(); ++b) {
    const uint32_t index = b * g.sectorsPerBlock();
    const auto track = static_cast<uint16_t>(g.reservedTracks + index / g.sectorsPerTrack);
    const auto sector = static_cast<uint16_t>(index % g.sectorsPerTrack);
    for (const SectorRun& run : planTransfer(g, skew, track, sector, g.sectorsPerBlock())) {
      uint8_t* into = block.data() + run.bufferOffset;
      const int64_t got = file.readAt(run.fileOffset, into, run.bytes);
      if (got < 0) return std::nullopt;
      std::fill(into + got, into + run.bytes, formattedByte);
    }
    for (std::size_t at = 0; at < block.size(); at += entryBytes) {
      const uint8_t* entry = block.data() + at;
      // A formatter puts a stamp entry in the fourth place of every record, or in none.
      if (entry[0] == stampUser) {
        if (at % recordBytes != stampPlace) return std::nullopt;
        ++stampedRecords;
        continue;
      }
      const Entry kind = classifyEntry(entry, g);
      if (kind == Entry::implausible) return std::nullopt;
      if (kind == Entry::used) ++used;
    }
  }
  const uint32_t records = uint32_t{g.directoryEntries} * entryBytes / recordBytes;
  if (stampedRecords != 0 && stampedRecords != records) return std::nullopt;
  return used;
}

// Of several formats that fit, the ones that the given test singles out, when it names one.
template <typename Test>
void narrowTo(std::vector<ZebGeometry>& fitting, Test test) {
  if (fitting.size() < 2) return;
  std::vector<ZebGeometry> chosen;
  std::copy_if(fitting.begin(), fitting.end(), std::back_inserter(chosen), test);
  if (chosen.size() == 1) fitting = chosen;
}

std::string nameList(const std::vector<ZebGeometry>& formats) {
  std::string names;
  for (const ZebGeometry& g : formats) names += (names.empty() ? "" : ", ") + g.name;
  return names;
}

std::string recogniseFormat(const ImageFile& file, uint64_t size, ZebDriveOptions& options) {
  std::vector<ZebGeometry> bySize, fitting;
  std::vector<ZebGeometry> holdingEntries;
  for (ZebGeometry g : knownFormats()) {
    g.offset = options.geometry.offset;
    if (!sizeFits(size, g, options.force || options.offsetGiven)) continue;
    bySize.push_back(g);
    const std::optional<uint32_t> used = usedEntries(file, g);
    if (!used) continue;
    fitting.push_back(g);
    if (*used > 0) holdingEntries.push_back(g);
  }
  // A short image of one format often reads, with a smaller format's geometry, as an empty
  // directory (the entries there are the free part of the real one). A reading that finds a
  // label or files that fit its geometry is the stronger one.
  narrowTo(fitting, [&](const ZebGeometry& g) {
    return std::any_of(holdingEntries.begin(), holdingEntries.end(),
                       [&](const ZebGeometry& h) { return h.name == g.name; });
  });
  // Other tools write the whole medium: the format of exactly this size is the one it was made as.
  narrowTo(fitting, [&](const ZebGeometry& g) { return g.offset + g.geometryBytes() == size; });
  // A short image that ends just where formatting one of them stops (--mkimage, like other
  // formatters, writes the tracks up to the directory's end) was made as that one.
  narrowTo(fitting, [&](const ZebGeometry& g) { return g.offset + g.bytesThroughDirectory() == size; });
  if (fitting.size() == 1) {
    options.geometry = fitting.front();
    return {};
  }
  const std::string image = "ZEB image " + options.imagePath + " (" + std::to_string(size) + " bytes)";
  const std::string advice = ": give format=NAME or the geometry (zebsh --formats lists them)";
  if (bySize.empty()) {
    std::string sizes;
    for (const ZebGeometry& g : knownFormats())
      sizes += (sizes.empty() ? "" : ", ") + g.name + " " + std::to_string(g.geometryBytes());
    return image + " has the size of no known format (" + sizes + " bytes)" + advice;
  }
  if (fitting.empty())
    return image + ": its directory fits none of the formats of its size (" + nameList(bySize) + ")" + advice;
  return image + " fits several formats (" + nameList(fitting) + ")" + advice;
}

}  // namespace

std::string checkZebImage(ZebDriveOptions& options) {
  const std::string& path = options.imagePath;
  if (!pathIdentity(path)) return "ZEB image " + path + " does not exist";
  std::string error;
  const auto access = options.readOnly ? ImageFile::Access::readOnly : ImageFile::Access::readWriteOrReadOnly;
  ImageFile file = ImageFile::open(path, access, error);
  if (!file.isOpen()) return "cannot open ZEB image " + path + ": " + error;
  // Two writers of one image would each trust their own view of its directory and allocation.
  if (file.writable()) {
    std::string reason;
    if (!file.tryLockExclusive(reason))
      return "ZEB image " + path + " cannot be mounted writable: " + reason + " (give ,ro to read it)";
  }
  const auto identity = file.identity();
  if (!identity) return "cannot open ZEB image " + path;
  const uint64_t size = identity->size;
  if (!options.geometryGiven) return recogniseFormat(file, size, options);
  const ZebGeometry& g = options.geometry;
  if (size > g.offset + g.geometryBytes() && !options.offsetGiven && !options.force)
    return "ZEB image " + path + " has " + std::to_string(size) + " bytes, more than the " +
           std::to_string(g.geometryBytes()) + " of its geometry " + g.name +
           ": give offset=N if the disk starts further in, or force to take it all the same";
  return {};
}

}  // namespace zebsh::platform
