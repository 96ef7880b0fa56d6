/*
 * Settles contradictory switches first, so a cancelled one is neither stored nor returned.
 */
#include "commands/dir_options.h"

#include "shell/shell_state.h"

namespace zebsh {
uint16_t adjustDirOptions(uint16_t mask) {
  if (mask & dirNoPause) mask &= static_cast<uint16_t>(~dirPause);
  if (mask & dirLong) mask &= static_cast<uint16_t>(~dirWide);
  if (mask & dirOrdinaryOnly) mask &= static_cast<uint16_t>(~dirSystemOnly);
  // R alone (0x40) stores 0 and still returns 0x40, so the earlier defaults are lost.
  if (mask & (dirRemember | dirStoreOnly)) {
    shell.dirDefaultOptions = mask & static_cast<uint16_t>(~(dirRemember | dirStoreOnly));
  }
  return mask != 0 ? mask : shell.dirDefaultOptions;
}

}  // namespace zebsh
