// The sizes of the files of one drive, from one walk of its directory. A listing asks for the
// size of every file it shows, and each size is a walk of the whole directory: on a large
// directory that makes the listing grow with the square of its length. The index answers from
// memory instead. It is dropped on every block written and on every medium change, so it never
// answers from a directory that is no longer the one on the disk.
#pragma once

#include <cstdint>

#include "fs/zeb/drive.h"

namespace zebsh {

// What a file's size is computed from: the blocks of all its entries, and the record and byte
// counts of the entry of its highest extent (of two alike, the later in directory order).
struct SizeTotals {
  uint32_t blocks = 0;
  int32_t lastExtent = 0;
  uint8_t records = 0;
  uint8_t bytes = 0;

  void add(const uint8_t* entry, const ZebDrive& drive);
  int32_t size(const ZebDrive& drive) const;
};

// The totals of the entries of user whose name is name (bit 7 of each byte aside), when the
// index can give them: the first question after a drop is left to a walk of the directory, the
// second builds the index. A name holding "?" matches other names and is never answered here, nor
// a question about free entries (the index leaves them out).
bool indexedTotals(const uint8_t* name, const ZebDrive& drive, uint8_t user, SizeTotals& totals);
void dropSizeIndex();
// The index stands: the whole directory of its drive was walked without a device error since
// the last drop.
bool sizeIndexStands(const ZebDrive& drive);

}  // namespace zebsh
