// Where the entries of each file of one drive begin, from one walk of its directory. Opening
// each file of a long list (the sources of a wildcard COPY) would search the directory from its
// start for each: the copy of a directory would grow with the square of its length. Kept as the
// size index is, dropped on every block written and on every medium change; built once the size
// index stands (so its walk of the directory meets no device error a search would not).
#pragma once

#include <cstdint>

#include "fs/zeb/directory.h"
#include "fs/zeb/drive.h"

namespace zebsh {

// Answers a search from the start of the directory for the first entry of user whose name is
// name (no "?" in it), system files only with searchSystemFiles in flags: true when the index
// can tell, with found set to whether there is one and place to where. A first entry that the
// flags pass over is left to the walk, and so are free entries (the index leaves them out).
bool indexedFirstEntry(const uint8_t* name, const ZebDrive& drive, uint8_t flags, uint8_t user,
                       DirectoryPlace& place, bool& found);
void dropNameIndex();

}  // namespace zebsh
