// The console services: single keys (01h, 07h, 08h), buffered input (0Ah) and the key check
// (0Bh). They read standard input: the console, or whatever handle 0 has been redirected to.
// When the console's input has ended a key read answers Enter and a line read an empty line, so
// that a session read from a file never hangs; the shell asks consoleInputEnded to tell such an
// answer from a typed one (its command line ends the shell, a dialogue answers Abort). At the end of a
// redirected input a key read answers Ctrl-Z, the end of a text, and a line read ends the line:
// the command that asked goes on with what it got.
#include <cstring>

#include "platform/platform_impl.h"
#include "platform/terminal/redirected_input.h"

namespace zebsh::platform {
namespace {

constexpr int ctrlC = 0x03;
constexpr uint8_t ctrlZ = 0x1A;
constexpr uint8_t carriageReturn = '\r';
// Reads after the input has ended that still answer Enter. A program that keeps asking
// beyond them waits for a key that can never come: the process ends as EXIT would.
constexpr unsigned keysAfterTheEnd = 100;

uint8_t standardInputKey(Platform& dos, Platform::Impl& impl) {
  if (!impl.inputRedirected()) return impl.nextKey();
  const int byte = RedirectedInput(dos).readByte();
  return byte < 0 ? ctrlZ : static_cast<uint8_t>(byte);
}

// What a key read shows goes where a typed line's echo goes.
void echoKey(Platform& dos, Platform::Impl& impl, const std::string& text) {
  if (impl.inputRedirected()) {
    RedirectedInput(dos).echo(text);
  } else {
    impl.console->write(text.data(), text.size());
  }
}

std::string consoleLine(Platform::Impl& impl, const uint8_t* buffer, std::size_t max) {
  // A CR right after the previous text marks it as the template for this line.
  const uint8_t previous = buffer[1];
  if (previous <= max && buffer[2 + previous] == carriageReturn) {
    impl.console->offerTemplate(std::string(reinterpret_cast<const char*>(buffer + 2), previous));
  } else {
    impl.console->offerTemplate({});
  }
  impl.queues.letGoLingering();
  std::string line;
  while (true) {
    bool interrupted = false;
    impl.console->offerAssist(host::commandLineAssist());
    if (!impl.console->readLine(line, max, interrupted)) {
      impl.answerAfterTheEnd();
      return {};
    }
    impl.keysAfterEnd = 0;
    if (!interrupted) return line;
    impl.console->write("^C\r\n", 4);
    impl.deliverBreak();  // DOS starts the line afresh when the handler lets it go on
  }
}

std::string redirectedLine(Platform& dos, Platform::Impl& impl, std::size_t max) {
  RedirectedInput input(dos);
  std::string line;
  while (true) {
    bool interrupted = false;
    input.readLine(line, max, interrupted);
    if (!interrupted) return line;
    input.echo("^C\r\n");
    impl.deliverBreak();
  }
}

}  // namespace

uint8_t Platform::Impl::nextKey() {
  queues.letGoLingering();  // no other process waits for the disk while we wait for a key
  const int key = console->readKey();
  if (key >= 0) {
    keysAfterEnd = 0;
    return static_cast<uint8_t>(key);
  }
  answerAfterTheEnd();
  return carriageReturn;
}

void Platform::Impl::answerAfterTheEnd() {
  if (++keysAfterEnd > keysAfterTheEnd) endProcess(0);
}

uint8_t Platform::readKeyNoBreak() { return standardInputKey(*this, *impl_); }

uint8_t Platform::readKeyWithBreak() {
  impl_->serviceEntry(true);
  const uint8_t key = standardInputKey(*this, *impl_);
  if (key == ctrlC) impl_->deliverBreak();
  return key;
}

uint8_t Platform::readKeyEcho() {
  impl_->serviceEntry(true);
  const uint8_t key = standardInputKey(*this, *impl_);
  if (key == ctrlC) {
    echoKey(*this, *impl_, "^C\r\n");
    impl_->deliverBreak();
    return key;
  }
  echoKey(*this, *impl_, std::string(1, static_cast<char>(key)));
  return key;
}

uint8_t Platform::keyWaiting() {
  impl_->serviceEntry(true);
  // A file or a device always has an answer at once: its next byte, or the end.
  if (impl_->inputRedirected()) return 0xFF;
  return impl_->console->keyWaiting() ? 0xFF : 0x00;
}

bool Platform::consoleInputEnded() { return !impl_->inputRedirected() && impl_->console->inputEnded(); }

void Platform::bufferedInput(uint8_t* buffer) {
  impl_->serviceEntry(true);
  const uint8_t capacity = buffer[0];
  if (capacity == 0) return;
  const std::size_t max = capacity - 1u;
  const std::string line =
      impl_->inputRedirected() ? redirectedLine(*this, *impl_, max) : consoleLine(*impl_, buffer, max);
  const auto count = static_cast<uint8_t>(std::min(line.size(), max));
  buffer[1] = count;
  std::memcpy(buffer + 2, line.data(), count);
  buffer[2 + count] = carriageReturn;
}

}  // namespace zebsh::platform
