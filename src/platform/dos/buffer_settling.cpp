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
  } else {
    // Any other call may look at any file (the printer's and the line's are host files too).
    fileBuffers.settleAll();
  }
}

}  // namespace zebsh::platform
