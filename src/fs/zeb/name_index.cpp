#include "fs/zeb/name_index.h"

#include <algorithm>
#include <vector>

#include "fs/device_error.h"
#include "fs/zeb/entry.h"
#include "fs/zeb/entry_key.h"
#include "fs/zeb/names.h"
#include "fs/zeb/size_index.h"

namespace zebsh {

namespace {

struct Item {
  EntryKey key;
  DirectoryPlace place;
  bool system = false;
};

struct NameIndex {
  bool built = false;
  unsigned questions = 0;   // since the last drop
  ZebDrive drive;           // the drive the index describes, as it was classified
  std::vector<Item> items;  // sorted by key; of the entries of one key, the first in directory order
};
NameIndex index;

// One walk of the whole directory; false when a device error was reported on the way.
bool build(const ZebDrive& d, std::vector<Item>& items) {
  const uint32_t errorsBefore = deviceErrorsReported();
  items.clear();
  items.reserve(static_cast<std::size_t>(d.highestEntry) + 1);
  const uint16_t size = d.blockSize();
  for (uint16_t block = 0; block < d.directoryBlocks(); ++block) {
    readZebBlock(d, block, directoryBuffer());
    for (uint16_t offset = 0; offset < size; offset = static_cast<uint16_t>(offset + entrySize)) {
      const uint8_t* entry = directoryBuffer().bytes + offset;
      // Free entries are no file's: most of a directory, and never asked for (see below).
      if (entry[entryUser] == userFree) continue;
      items.push_back({entryKeyOf(entry[entryUser], entry + entryName),
                       {block, offset},
                       (entry[entryName + 9] & 0x80) != 0});
    }
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return keyBefore(a.key, b.key); });
  items.erase(
      std::unique(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key == b.key; }),
      items.end());
  return deviceErrorsReported() == errorsBefore;
}

}  // namespace

bool indexedFirstEntry(const uint8_t* name, const ZebDrive& d, uint8_t flags, uint8_t user,
                       DirectoryPlace& place, bool& found) {
  if (hasWildcard(name) || user == userFree) return false;
  if (index.built && !sameGeometry(index.drive, d)) dropNameIndex();
  if (!index.built) {
    // Once the size index stands, its walk met no fault: this one meets none a walk would not.
    if (!sizeIndexStands(d)) return false;
    std::vector<Item> items;
    if (!build(d, items)) return false;
    index.items = std::move(items);
    index.drive = d;
    index.built = true;
  }
  const EntryKey key = entryKeyOf(user, name);
  const auto at =
      std::lower_bound(index.items.begin(), index.items.end(), key,
                       [](const Item& item, const EntryKey& k) { return keyBefore(item.key, k); });
  found = at != index.items.end() && at->key == key;
  if (found && at->system && (flags & searchSystemFiles) == 0) return false;
  if (found) {
    place = at->place;
    readZebBlock(d, place.block, directoryBuffer());
  }
  return true;
}

void dropNameIndex() {
  index.built = false;
  index.items.clear();
  index.items.shrink_to_fit();
}

}  // namespace zebsh
