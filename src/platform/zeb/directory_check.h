// A ZEB directory read with one geometry, entry by entry, and everything in it that a file system
// of that geometry cannot have written. Detection takes a geometry for an image only when its
// reading finds nothing against it; --check reports the whole reading.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/zeb/geometry.h"
#include "platform/zeb/image_file.h"

namespace zebsh::platform {

struct DirectoryFinding {
  uint32_t entry = 0;  // index of the (first) entry concerned, from 0
  std::string text;    // names the entry and the file(s)
  // True when the finding rules the geometry out; false for damage that any geometry would show
  // (entries of one file with different attributes).
  bool againstGeometry = true;
};

struct DirectoryFileSummary {
  uint64_t bytes = 0;
  uint32_t entries = 0;
};

struct DirectoryReading {
  bool readable = true;  // false: the host could not read the image
  std::vector<DirectoryFinding> findings;
  std::string label;  // the label's 11 name bytes as shown, empty when there is none
  bool stamps = false;
  uint32_t usedEntries = 0;  // labels and file entries
  // By user and shown name; only when the files were asked for (a mount needs no more than the
  // verdict, and a summary of thousands of files is most of what a reading costs).
  std::map<std::pair<uint8_t, std::string>, DirectoryFileSummary> files;
  std::vector<uint16_t> blocks;  // every data block the entries name that lies inside the data area

  bool fitsGeometry() const;
  const DirectoryFinding* firstAgainstGeometry() const;
};

// The extent number of an entry: byte 14 x 32 + byte 12 in the standard layout; an entry whose
// byte 12 is 32 or more with byte 14 at 0 was written with the whole number in byte 12.
// -1 when the two bytes fit neither layout.
int32_t entryExtent(const uint8_t* entry);

enum class FileSummaries : bool { left, made };

// Examines the directory's bytes (directoryBlocks() x blockSize of them, in block order).
DirectoryReading examineDirectory(const std::vector<uint8_t>& directory, const ZebGeometry& g,
                                  FileSummaries summaries = FileSummaries::left);

// Reads the directory from the image through the skew (beyond the end of a short image the medium
// reads as formatted) and examines it.
DirectoryReading readDirectory(const ImageFile& file, const ZebGeometry& g,
                               FileSummaries summaries = FileSummaries::left);

}  // namespace zebsh::platform
