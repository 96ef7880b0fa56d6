// The host's native services: system data, the process descriptor, host memory, the queues,
// and the disk entry that selects ZEB drives and moves their sectors.
#include <algorithm>

#include "host/host.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr uint16_t notZebMedium = 0xFFFE;  // first word of the parameters of a DOS drive

}  // namespace

host::FarAddress Platform::processDescriptor() { return {processDescriptorSegment, 0}; }
uint16_t Platform::systemDataSegment() { return systemDataSegmentNumber; }
uint8_t* Platform::segment(uint16_t segmentNumber) { return impl_->memory.at(segmentNumber); }

uint16_t Platform::createQueue(uint8_t* descriptor) { return impl_->queues.create(descriptor); }
uint16_t Platform::openQueue(uint8_t* block) { return impl_->queues.open(block); }
uint16_t Platform::readQueue(uint8_t* block) { return impl_->queues.read(block, true); }
uint16_t Platform::readQueueConditional(uint8_t* block) {
  const uint16_t result = impl_->queues.read(block, false);
  if (result == queueEmpty && impl_->queues.nameOf(block) == consoleQueueName)
    impl_->consoleTokenRefused = true;
  return result;
}

bool Platform::consoleTokenRefused() const { return impl_->consoleTokenRefused; }
const std::string& Platform::queueDirectory() const { return impl_->queues.directory(); }
void Platform::windDown() { impl_->queues.windDown(); }
uint16_t Platform::writeQueue(uint8_t* block) { return impl_->queues.write(block); }

uint16_t Platform::diskEntry(uint16_t function, uint16_t cx, uint16_t dx, const host::IoRequest* request) {
  (void)dx;
  Impl& p = *impl_;
  // An image may be a host file that a handle is writing.
  if (!p.fileBuffers.empty()) p.fileBuffers.settleAll();
  if (function == host::diskSelect) {
    // Drive numbers past Z share one record: like unassigned drives they are no ZEB media.
    const uint16_t record = std::min<uint16_t>(cx, driveCount);
    const auto headerOffset = static_cast<uint16_t>(driveHeadersOffset + record * driveHeaderSize);
    const auto parametersOffset =
        static_cast<uint16_t>(driveParametersOffset + record * host::driveParametersSize);
    uint8_t* system = p.memory.at(systemDataSegmentNumber);
    uint8_t* header = system + headerOffset;
    uint8_t* parameters = system + parametersOffset;
    host::pokeWord(header + host::dhParameters, parametersOffset);
    if (cx >= driveCount || p.drives[cx].kind != Drive::Kind::zeb) {
      header[host::dhMediaChanged] = 0;
      host::pokeWord(parameters + host::dpSectorsPerTrack, notZebMedium);
      return headerOffset;
    }
    Drive& drive = p.drives[cx];
    const uint8_t status = drive.image->select();
    if (status != 0) return status;
    p.touchDrive(static_cast<uint8_t>(cx));
    drive.image->geometry().fillDriveParameters(parameters);
    // The flag stays up until the shell clears it in the header.
    if (drive.image->mediaChanged()) {
      header[host::dhMediaChanged] = 1;
      drive.image->clearMediaChanged();
    }
    return headerOffset;
  }
  if (function != host::diskRead && function != host::diskWrite) return statusGeneralFailure;
  if (request == nullptr || request->buffer == nullptr || request->drive >= driveCount)
    return statusGeneralFailure;
  Drive& drive = p.drives[request->drive];
  if (drive.kind != Drive::Kind::zeb) return statusGeneralFailure;
  if (function == host::diskRead) {
    return drive.image->read(request->track, request->sector, request->sectorCount, request->buffer);
  }
  return drive.image->write(request->track, request->sector, request->sectorCount, request->buffer);
}

}  // namespace zebsh::platform
