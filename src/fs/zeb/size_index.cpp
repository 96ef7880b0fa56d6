#include "fs/zeb/size_index.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fs/device_error.h"
#include "fs/zeb/allocation.h"
#include "fs/zeb/directory.h"
#include "fs/zeb/entry.h"
#include "fs/zeb/entry_key.h"
#include "fs/zeb/names.h"

namespace zebsh {

namespace {

struct Item {
  EntryKey key;
  SizeTotals totals;
  // The entry's place in the directory: ties between extents of one file are settled in
  // directory order, and an in-place sort needs it to keep that order.
  uint16_t position = 0;
};

struct SizeIndex {
  bool built = false;
  unsigned questions = 0;  // since the last drop
  // The drive the index describes, as it was classified.
  ZebDrive drive;
  std::vector<Item> items;  // sorted by key
};
SizeIndex index;

// One walk of the whole directory into items; false when a device error was reported on the way
// (what was read then answers this question, as a walk would, but is no ground for later ones).
bool build(const ZebDrive& d, std::vector<Item>& items) {
  const uint32_t errorsBefore = deviceErrorsReported();
  std::vector<Item> entries;
  entries.reserve(static_cast<std::size_t>(d.highestEntry) + 1);
  const uint16_t size = d.blockSize();
  for (uint16_t block = 0; block < d.directoryBlocks(); ++block) {
    readZebBlock(d, block, directoryBuffer());
    for (uint16_t offset = 0; offset < size; offset = static_cast<uint16_t>(offset + entrySize)) {
      const uint8_t* entry = directoryBuffer().bytes + offset;
      // Free entries are no file's: most of a directory, and never asked for (see indexedTotals).
      if (entry[entryUser] == userFree) continue;
      Item item{entryKeyOf(entry[entryUser], entry + entryName), {}, static_cast<uint16_t>(entries.size())};
      item.totals.add(entry, d);
      entries.push_back(item);
    }
  }
  // The entries of one file side by side, still in directory order, then merged into the first
  // of them where they lie: neither the sort nor the merge needs a second copy of the directory.
  std::sort(entries.begin(), entries.end(), [](const Item& a, const Item& b) {
    return a.key != b.key ? keyBefore(a.key, b.key) : a.position < b.position;
  });
  std::size_t kept = 0;
  for (const Item& item : entries) {
    if (kept == 0 || entries[kept - 1].key != item.key) {
      entries[kept++] = item;
      continue;
    }
    SizeTotals& totals = entries[kept - 1].totals;
    totals.blocks += item.totals.blocks;
    if (item.totals.lastExtent >= totals.lastExtent) {
      totals.lastExtent = item.totals.lastExtent;
      totals.records = item.totals.records;
      totals.bytes = item.totals.bytes;
    }
  }
  entries.resize(kept);
  items = std::move(entries);
  return deviceErrorsReported() == errorsBefore;
}

SizeTotals lookUp(const std::vector<Item>& items, const EntryKey& key) {
  const auto at = std::lower_bound(items.begin(), items.end(), key, [](const Item& item, const EntryKey& k) {
    return keyBefore(item.key, k);
  });
  return (at != items.end() && at->key == key) ? at->totals : SizeTotals{};
}

}  // namespace

void SizeTotals::add(const uint8_t* entry, const ZebDrive& d) {
  blocks += markEntryBlocks(entry, d, nullptr);
  // The entry of the highest extent holds the length of the last one, wherever it lies.
  const int32_t extent = entryExtentNumber(entry);
  if (extent >= lastExtent) {
    lastExtent = extent;
    records = entry[entryRecordCount];
    bytes = entry[entryByteCount];
  }
}

int32_t SizeTotals::size(const ZebDrive& d) const {
  if (blocks == 0) return 0;
  // An entry holds at most one full logical extent of records, and a last record at most full.
  const uint8_t fullRecords = records > 128 ? 128 : records;
  const uint8_t lastBytes = bytes >= 128 ? 0 : bytes;
  uint64_t total = ((uint64_t{blocks} - 1) * d.blockSize() & ~static_cast<uint64_t>(logicalExtentSize - 1)) +
                   fullRecords * 128u;
  if (lastBytes != 0 && total >= 128) total = total - 128 + lastBytes;
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

bool indexedTotals(const uint8_t* name, const ZebDrive& d, uint8_t user, SizeTotals& totals) {
  if (hasWildcard(name) || user == userFree) return false;
  if (index.built && !sameGeometry(index.drive, d)) dropSizeIndex();
  const EntryKey key = entryKeyOf(user, name);
  if (!index.built) {
    if (index.questions++ == 0) return false;
    std::vector<Item> items;
    if (!build(d, items)) {
      totals = lookUp(items, key);
      return true;
    }
    index.items = std::move(items);
    index.drive = d;
    index.built = true;
  }
  totals = lookUp(index.items, key);
  return true;
}

bool sizeIndexStands(const ZebDrive& d) { return index.built && sameGeometry(index.drive, d); }

void dropSizeIndex() {
  index.built = false;
  index.questions = 0;
  index.items.clear();
  index.items.shrink_to_fit();
}

}  // namespace zebsh
