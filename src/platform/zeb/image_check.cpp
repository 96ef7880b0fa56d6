#include "platform/zeb/image_check.h"

#include <algorithm>
#include <iterator>

#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

namespace {

// Where block b's sectors end in the image, from the offset on: the end of its lowest sector and
// of its highest one (the skew scatters them within their track).
std::pair<uint64_t, uint64_t> blockEnds(const ZebGeometry& g, const std::vector<uint8_t>& skew,
                                        uint16_t block) {
  const uint32_t index = uint32_t{block} * g.sectorsPerBlock();
  const auto track = static_cast<uint16_t>(g.reservedTracks + index / g.sectorsPerTrack);
  const auto sector = static_cast<uint16_t>(index % g.sectorsPerTrack);
  uint64_t lowest = UINT64_MAX, highest = 0;
  for (const SectorRun& run : planTransfer(g, skew, track, sector, g.sectorsPerBlock())) {
    lowest = std::min(lowest, run.fileOffset + g.sectorSize - g.offset);
    highest = std::max(highest, run.fileOffset + run.bytes - g.offset);
  }
  return {lowest, highest};
}

// A short image grows as blocks are written: it ends within the last block its directory names,
// or right after the directory's tracks when it names none. Empty when it does, else why not.
std::string shortImageEnds(const ZebGeometry& g, const DirectoryReading& reading, uint64_t size) {
  const uint64_t through = g.bytesThroughDirectory();
  uint64_t from = through, to = through;
  const std::vector<uint8_t> skew = g.skewTable();
  for (uint16_t block : reading.blocks) {
    const auto [lowest, highest] = blockEnds(g, skew, block);
    if (highest > to) {
      to = highest;
      from = std::max(through, lowest);
    }
  }
  const uint64_t end = size - g.offset;
  if (end >= from && end <= to) return {};
  return "a short image of it would end within its last block named (" + std::to_string(from + g.offset) +
         " to " + std::to_string(to + g.offset) + " bytes), or at the whole medium's " +
         std::to_string(g.offset + g.geometryBytes());
}

// The size alone: the whole medium, or a short image holding at least the reserved tracks and the
// directory, in whole sectors. Empty when it fits, else why not.
std::string sizeAlone(const ZebGeometry& g, uint64_t size, bool larger) {
  const uint64_t whole = g.offset + g.geometryBytes();
  if (size == whole) return {};
  if (size > whole)
    return larger ? std::string()
                  : "the image is larger than the medium's " + std::to_string(whole) + " bytes";
  if (size < g.offset + g.bytesThroughDirectory())
    return "the image is shorter than the reserved tracks and the directory";
  if ((size - g.offset) % g.sectorSize != 0) return "the image is no whole number of sectors";
  return {};
}

std::string nameList(const std::vector<FormatTrial>& trials, const std::vector<int>& which) {
  std::string names;
  for (int i : which) names += (names.empty() ? "" : ", ") + trials[i].geometry.name;
  return names;
}

// Of several formats that fit, the ones that the given test singles out, when it names one.
template <typename Test>
bool narrowTo(std::vector<int>& fitting, Test test) {
  if (fitting.size() < 2) return false;
  std::vector<int> chosen;
  std::copy_if(fitting.begin(), fitting.end(), std::back_inserter(chosen), test);
  if (chosen.size() != 1) return false;
  fitting = chosen;
  return true;
}

}  // namespace

Recognition recogniseFormat(const ImageFile& file, uint64_t size, const ZebDriveOptions& options) {
  Recognition result;
  std::vector<int> fitting, bySize;
  for (ZebGeometry g : knownFormats()) {
    g.offset = options.geometry.offset;
    FormatTrial trial;
    trial.geometry = g;
    trial.failure = sizeAlone(g, size, options.force || options.offsetGiven);
    trial.sizeFits = trial.failure.empty();
    if (trial.sizeFits) {
      bySize.push_back(static_cast<int>(result.trials.size()));
      trial.reading = readDirectory(file, g);
      if (!trial.reading.readable)
        trial.failure = "its directory cannot be read";
      else if (const DirectoryFinding* finding = trial.reading.firstAgainstGeometry())
        trial.failure = finding->text;
      else if (size < g.offset + g.geometryBytes())
        trial.failure = shortImageEnds(g, trial.reading, size);
    }
    if (trial.failure.empty()) fitting.push_back(static_cast<int>(result.trials.size()));
    result.trials.push_back(std::move(trial));
  }
  const std::vector<FormatTrial>& trials = result.trials;
  result.reason = "the only named format that fits";
  const std::string several = "of " + nameList(trials, fitting) + ", ";
  // A reading that finds a label or files consistent with its geometry is stronger than one that
  // finds an empty directory (the free part of a larger one).
  if (narrowTo(fitting, [&](int i) { return trials[i].reading.usedEntries > 0; }))
    result.reason = several + "the only one that shows a label or files";
  // A whole medium of exactly this size is the one it was made as.
  else if (narrowTo(fitting, [&](int i) {
             return trials[i].geometry.offset + trials[i].geometry.geometryBytes() == size;
           }))
    result.reason = several + "the only whole medium of this size";
  // Formatting that ends exactly at the image's end (as other formatters leave a fresh image).
  else if (narrowTo(fitting, [&](int i) {
             return trials[i].geometry.offset + trials[i].geometry.bytesThroughDirectory() == size;
           }))
    result.reason = several + "the only one whose formatting ends at the image's end";
  if (fitting.size() == 1) {
    result.chosen = fitting.front();
    return result;
  }
  const std::string image = "ZEB image " + options.imagePath + " (" + std::to_string(size) + " bytes)";
  const std::string advice = ": give format=NAME or the geometry (zebsh --formats lists them)";
  if (bySize.empty()) {
    std::string sizes;
    for (const ZebGeometry& g : knownFormats())
      sizes += (sizes.empty() ? "" : ", ") + g.name + " " + std::to_string(g.geometryBytes());
    result.reason = "the size of no named format";
    result.error = image + " has the size of no known format (" + sizes + " bytes)" + advice;
  } else if (fitting.empty()) {
    result.reason = "no named format fits";
    result.error = image + ": its directory fits none of the formats of its size (" +
                   nameList(trials, bySize) + "; " + trials[bySize.front()].geometry.name + ": " +
                   trials[bySize.front()].failure + ")" + advice;
  } else {
    result.reason = "several named formats fit";
    result.error = image + " fits several formats (" + nameList(trials, fitting) + ")" + advice;
  }
  return result;
}

std::string checkZebImage(ZebDriveOptions& options, std::string* warning) {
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
  if (!options.geometryGiven) {
    Recognition found = recogniseFormat(file, size, options);
    if (found.chosen >= 0) options.geometry = found.trials[found.chosen].geometry;
    return found.error;
  }
  const ZebGeometry& g = options.geometry;
  if (size > g.offset + g.geometryBytes() && !options.offsetGiven && !options.force)
    return "ZEB image " + path + " has " + std::to_string(size) + " bytes, more than the " +
           std::to_string(g.geometryBytes()) + " of its geometry " + g.name +
           ": give offset=N if the disk starts further in, or force to take it all the same";
  // The user named the geometry: a damaged disk is mounted to save what it holds, with a word.
  if (warning != nullptr) {
    const DirectoryReading reading = readDirectory(file, g);
    if (const DirectoryFinding* finding = reading.firstAgainstGeometry())
      *warning =
          "ZEB image " + path + ": its directory is not consistent with " + g.name + ": " + finding->text;
  }
  return {};
}

}  // namespace zebsh::platform
