#include "fs/routing.h"

#include <cstddef>

#include "fs/device_error.h"
#include "fs/host_memory.h"
#include "fs/zeb/blocks.h"
#include "fs/zeb/files.h"
#include "host/host.h"
#include "shell/recovery.h"

namespace zebsh {

namespace {

ZebDrive lastZebDrive;

constexpr uint16_t notZebMark = 0xFFFE;
constexpr uint16_t markedDrives = 16;
constexpr ErrorCode badMediaType = -26;

// Bit i set: the process keeps drive i (A to P) away from ZEB handling.
uint16_t excludedDriveMask() {
  const host::FarAddress pd = host::native().processDescriptor();
  const uint16_t recordSegment =
      HostMemory(pd.segment).word(static_cast<uint16_t>(pd.offset + host::pdExcludedDrivesOffset));
  if (recordSegment == 0) return 0;
  const HostMemory record(recordSegment);
  const uint16_t tableOffset = record.word(4);
  const HostMemory table(record.word(6));
  uint16_t mask = 0;
  for (uint16_t i = 0; i < markedDrives; ++i) {
    // Entries lie two bytes apart after the table's first two bytes: for drive 2 (C), bit 7 of the
    // byte at tableOffset + 6 sets mask bit 0x0004.
    if (table.byte(static_cast<uint16_t>(tableOffset + 2 + 2 * i)) & 0x80)
      mask = static_cast<uint16_t>(mask | (1u << i));
  }
  return mask;
}

}  // namespace

const ZebDrive& classifiedZebDrive() { return lastZebDrive; }

MediaKind classifyDrive(uint16_t drive) {
  if (host::native().servingDrive(static_cast<uint8_t>(drive)) != drive) return dosMedium;
  if (drive < markedDrives && (excludedDriveMask() & (1u << drive)) != 0) return dosMedium;
  const uint16_t segment = host::native().systemDataSegment();
  for (;;) {
    const uint16_t header = selectZebDrive(drive);
    // Clean-up that cannot reach the drive leaves it alone: the host refuses every call on it.
    if (header == 0) return dosMedium;
    HostMemory system(segment);
    if (system.byte(static_cast<uint16_t>(header + host::dhMediaChanged)) != 0) {
      noteMediaChange(drive);
      system.setByte(static_cast<uint16_t>(header + host::dhMediaChanged), 0);
    }
    const uint16_t parameters = system.word(static_cast<uint16_t>(header + host::dhParameters));
    if ((system.word(parameters) & ~1u) == notZebMark) return dosMedium;
    if (readDriveParameters(segment, parameters, drive, lastZebDrive)) break;
    // Parameters the layer cannot work on safely make the medium unreadable, like a disk of a
    // format the drive does not know: nothing on it is touched. Retry selects the drive again.
    const DeviceAnswer answer =
        reportDeviceError(badMediaType, allowRetry, static_cast<uint8_t>(drive), directionRead, noServer);
    if (answer == answerAbort) raiseRecovery(Abort);
    if (answer == answerFail) return dosMedium;
  }
  host::native().resetDrives(drive < markedDrives ? static_cast<uint16_t>(1u << drive) : 0);
  return zebMedium;
}

void noteMediaChange(uint16_t drive) {
  forgetAllBlocks();
  failZebFilesOn(drive);
}

const char* zebNameInRoot(const char* rest) {
  for (;;) {
    const std::size_t dots = rest[0] != '.' ? 0 : rest[1] == '.' ? 2 : 1;
    if (dots == 0 || (rest[dots] != 0 && rest[dots] != '\\')) return rest;
    // The ending zero is not skipped, so ".." yields an empty name, while "..\..\A" yields "A".
    rest += rest[dots] == 0 ? dots : dots + 1;
  }
}

uint16_t takeDrivePrefix(const char* path, const char*& rest) {
  rest = path;
  if (path[0] != 0 && path[1] == ':') {
    rest = path + 2;
    if (*rest == '\\') ++rest;
    return static_cast<uint16_t>((static_cast<uint8_t>(path[0]) & ~0x20) - 0x41);
  }
  // Only a name without a prefix asks the host for its current drive: a service call saved on
  // every name a wildcard command builds with its drive.
  return host::dos().currentDisk();
}

}  // namespace zebsh
