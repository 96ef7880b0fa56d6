/*
 * Runs the console on text given in advance: keys and lines come from a ByteStreamInput, and its
 * echo joins what write adds in output_, in the order it happens.
 */
#include "platform/terminal/byte_stream_input.h"
#include "platform/terminal/console.h"

namespace zebsh::platform {

// The echo callback captures this, so the object must not move while input_ lives.
ScriptedConsole::ScriptedConsole(std::string input)
    : input_(
          std::make_unique<ByteStreamInput>(nullptr, [this](const std::string& text) { output_ += text; })) {
  input_->append(input);
}

// Defined here, where ByteStreamInput is a complete type.
ScriptedConsole::~ScriptedConsole() = default;

void ScriptedConsole::feed(const std::string& more) { input_->append(more); }
int ScriptedConsole::readKey() { return input_->readKey(); }
bool ScriptedConsole::keyWaiting() { return input_->keyWaiting(); }
bool ScriptedConsole::inputEnded() { return input_->ended(); }
bool ScriptedConsole::readLine(std::string& line, std::size_t max, bool& interrupted) {
  return input_->readLine(line, max, interrupted);
}
void ScriptedConsole::write(const char* bytes, std::size_t count) { output_.append(bytes, count); }
bool ScriptedConsole::takeBreak() { return input_->takeBreak(); }

}  // namespace zebsh::platform
