#include "commands/dir_options.h"

#include "commands/dir_paging.h"
#include "core/shell_state.h"

namespace zebsh {
namespace {

// Five wide entries of 15 columns each.
constexpr int16_t wideLineColumns = 75;

}  // namespace

uint16_t adjustDirOptions(uint16_t mask) {
  if (mask & dirNoPause) mask &= static_cast<uint16_t>(~dirPause);
  if (mask & dirLong) mask &= static_cast<uint16_t>(~dirWide);
  if (screenColumns <= wideLineColumns) mask &= static_cast<uint16_t>(~dirWide);
  if (mask & dirOrdinaryOnly) mask &= static_cast<uint16_t>(~dirSystemOnly);
  if (mask & (dirRemember | dirStoreOnly)) {
    shell.dirDefaultOptions = mask & static_cast<uint16_t>(~(dirRemember | dirStoreOnly));
  }
  return mask != 0 ? mask : shell.dirDefaultOptions;
}

}  // namespace zebsh
