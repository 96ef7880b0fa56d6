#include "console/messages.h"

#include <cstddef>

#include "console/parsing.h"
#include "host/host.h"
#include "host/run_report.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// Indexed by message slot (messageSlot below), which is the DOS error number except that
// error 18 shares slot 2 and slot 18 holds the text of error 86; nullptr: no message.
constexpr const char* errorMessages[] = {
    nullptr,                         // 0
    nullptr,                         // 1
    "Fil ikke fundet",               // 2
    "Katalogsti ikke fundet",        // 3
    "For mange }bne filer",          // 4
    "Kan ikke udf|res",              // 5
    nullptr,                         // 6
    nullptr,                         // 7
    "For lidt lager",                // 8
    nullptr,                         // 9
    "Fejl i environment",            // 10
    nullptr,                         // 11
    nullptr,                         // 12
    nullptr,                         // 13
    nullptr,                         // 14
    "Ulovlig diskbetegnelse",        // 15
    "Fil optaget af andet program",  // 16
    "Diskfejl",                      // 17
    "Forkert l|sen",                 // 18
    "Fejl ved programindl{sning",    // 19
};
constexpr uint16_t lastMessageNumber = 19;

// Errors that share the text of another slot: no more files, sharing violation, failure
// reported by the critical-error handler, invalid password.
uint16_t messageSlot(uint16_t number) {
  switch (number) {
    case 18:
      return 2;
    case 32:
      return 16;
    case 83:
      return 17;
    case 86:
      return 18;
    default:
      return number;
  }
}

// Answer letters: Danish yes and no, English yes and no.
constexpr char answerLetters[] = "JNYN";

// Device-information bits.
constexpr int32_t isDevice = 0x80;
constexpr int32_t consoleInput = 0x01;
constexpr int32_t consoleOutput = 0x02;

}  // namespace

int16_t reportError(int16_t code) {
  if (code >= 0) return code;
  host::noteFailure();
  shell.newlineOwed = true;
  // Negated in unsigned 16-bit arithmetic, so that even -32768 has a number.
  const uint16_t slot = messageSlot(static_cast<uint16_t>(0u - static_cast<uint16_t>(code)));
  if (slot <= lastMessageNumber && errorMessages[slot] != nullptr) {
    printFormatted("%s", errorMessages[slot]);
  } else {
    printFormatted("Internal Error Code %02xh", slot);
  }
  return code;
}

void reportSyntaxError() {
  host::noteFailure();
  printFormatted(syntaxError);
  shell.newlineOwed = true;
}

void reportCommandNotFound() {
  host::noteFailure();
  printFormatted(commandNotFound);
}

int askYesNo(bool allowBreak, int defaultAnswer) {
  const uint8_t key = allowBreak ? host::dos().readKeyWithBreak() : host::dos().readKeyNoBreak();
  if (key >= 0x20) printChar(static_cast<char>(key));
  printNewline();
  const char folded = toUpperAscii(static_cast<char>(key));
  for (std::size_t i = 0; answerLetters[i] != 0; ++i) {
    if (folded == answerLetters[i]) return i % 2 == 0 ? 1 : 0;  // yes, no, yes, no
  }
  return defaultAnswer;
}

bool askAboutFile(const char* shown) {
  printFormatted("%s (j/n) ? ", shown);
  return askYesNo(true, 0) == 1;
}

int isConsole(uint16_t handle) {
  const int32_t info = host::dos().deviceInfo(handle);
  if (info < 0 || (info & isDevice) == 0) return 0;  // a file (or no handle) is never the console
  const int32_t wanted = handle == 1 ? (consoleInput | consoleOutput) : consoleInput;
  return (info & wanted) != 0 ? 1 : 0;
}

}  // namespace zebsh
