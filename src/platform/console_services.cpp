// The console services: single keys (01h, 07h, 08h), buffered input (0Ah) and the key check
// (0Bh). When the console's input has ended a key read answers Enter, and a line read ends the
// process as EXIT at the console would, so that a session read from a file never hangs.
#include <cstring>

#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr int ctrlC = 0x03;
constexpr uint8_t carriageReturn = '\r';
// Key reads after the input has ended that still answer Enter. A program that keeps asking
// beyond them waits for a key that can never come: the process ends as EXIT would.
constexpr unsigned keysAfterTheEnd = 100;

}  // namespace

uint8_t Platform::Impl::nextKey() {
  queues.letGoLingering();  // no other process waits for the disk while we wait for a key
  const int key = console->readKey();
  if (key >= 0) {
    keysAfterEnd = 0;
    return static_cast<uint8_t>(key);
  }
  if (++keysAfterEnd > keysAfterTheEnd) throw ProcessExit{0};
  return carriageReturn;
}

uint8_t Platform::readKeyNoBreak() { return impl_->nextKey(); }

uint8_t Platform::readKeyWithBreak() {
  impl_->serviceEntry(true);
  const uint8_t key = impl_->nextKey();
  if (key == ctrlC) impl_->deliverBreak();
  return key;
}

uint8_t Platform::readKeyEcho() {
  impl_->serviceEntry(true);
  const uint8_t key = impl_->nextKey();
  if (key == ctrlC) {
    impl_->console->write("^C\r\n", 4);
    impl_->deliverBreak();
    return key;
  }
  impl_->console->write(reinterpret_cast<const char*>(&key), 1);
  return key;
}

uint8_t Platform::keyWaiting() {
  impl_->serviceEntry(true);
  return impl_->console->keyWaiting() ? 0xFF : 0x00;
}

void Platform::bufferedInput(uint8_t* buffer) {
  impl_->serviceEntry(true);
  const uint8_t capacity = buffer[0];
  if (capacity == 0) return;
  // A CR right after the previous text marks it as the template for this line.
  const uint8_t previous = buffer[1];
  if (previous < capacity && buffer[2 + previous] == carriageReturn) {
    impl_->console->offerTemplate(std::string(reinterpret_cast<const char*>(buffer + 2), previous));
  } else {
    impl_->console->offerTemplate({});
  }
  std::string line;
  impl_->queues.letGoLingering();
  while (true) {
    bool interrupted = false;
    impl_->console->offerAssist(host::commandLineAssist());
    if (!impl_->console->readLine(line, capacity - 1u, interrupted)) throw ProcessExit{0};
    if (!interrupted) break;
    impl_->console->write("^C\r\n", 4);
    impl_->deliverBreak();  // DOS starts the line afresh when the handler lets it go on
  }
  const auto count = static_cast<uint8_t>(std::min<std::size_t>(line.size(), capacity - 1u));
  buffer[1] = count;
  std::memcpy(buffer + 2, line.data(), count);
  buffer[2 + count] = carriageReturn;
}

}  // namespace zebsh::platform
