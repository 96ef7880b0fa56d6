// Which held-back reads and writes a service call could see into, and so settles first.
#include "platform/platform_impl.h"

namespace zebsh::platform {

void Platform::Impl::settleBuffers(bool consoleCall, int systemFile) {
  const DeviceKind device = systemFile >= 0 ? files[systemFile].device : DeviceKind::none;
  if (systemFile >= 0 && device == DeviceKind::none) {
    const SystemFile& file = files[systemFile];
    fileBuffers.settleOthersOn(file.hostDevice, file.hostInode, systemFile);
  } else if (consoleCall || device == DeviceKind::console || device == DeviceKind::null) {
    // The console reaches a host file only as the standard output.
    if (outputFile) fileBuffers.settleOthersOn(outputFile->first, outputFile->second, -1);
  } else if (systemFile >= 0) {
    // The printer's and the line's are host files too, which a handle may be reading.
    fileBuffers.settleAll();
  } else {
    // Any other call may look at any file, but changes the bytes of none that a handle has
    // open (the cut of an open file is refused; the image behind a ZEB drive settles at the disk
    // entry): bytes read ahead stay good. Of two handles on one file only one has a buffer in
    // use at a time, as each call on the one settles the other's.
    fileBuffers.settleWrites();
  }
}

}  // namespace zebsh::platform
