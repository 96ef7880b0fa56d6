// VER, CLS, BREAK and USER/BRUGER.
#include <cstring>

#include "commands/commands.h"
#include "console/parsing.h"
#include "host/host.h"
#include "shell/arena.h"
#include "shell/environment.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr int16_t lowestUser = 0;
constexpr int16_t highestUser = 15;

// One decimal number (anything before it skipped) and nothing after it, within low..high.
int parseNumberInRange(const char* text, int16_t low, int16_t high, uint16_t& result) {
  uint16_t value = 0;
  const char* cursor = text;
  if (!parseDecimal(value, cursor) || *cursor != '\0') return -1;
  // As a signed number 65535 is -1, so it falls below low instead of passing as large.
  const auto signedValue = static_cast<int16_t>(value);
  if (signedValue < low || signedValue > high) return -1;
  // Written only on success; userCommand relies on its variable staying untouched after a refusal.
  result = value;
  return 0;
}

const char* editionTag() {
  const uint16_t segment = host::native().systemDataSegment();
  const uint8_t* systemData = host::native().segment(segment);
  return host::peekWord(systemData + host::sysEditionOffset) != 0 ? "Vela" : "Orto";
}

}  // namespace

void verCommand(char*, char*) {
  // The release text lives in the scratch area only until it is printed.
  char* release = arenaScratch();
  // A negative result leaves an empty string, so the line simply ends after "Release ".
  if (getEnvVar("VER=", release, arenaScratchAvailable()) < 0) release[0] = '\0';
  printFormatted("Tarvex %s Release %s\r\n", editionTag(), release);
}

void clsCommand(char*, char*) {
  // The literal is in two pieces because E is a hex digit: "\x1bE" would be read as one escape.
  emitControlSequence("$CLS=",
                      "\x1b"
                      "E");
}

void breakCommand(char* argument, char*) {
  // With the blanks gone, "= on" arrives as "=on", and the test below needs to skip just one
  // character.
  removeBlanks(argument);
  if (*argument == '\0') {
    printFormatted("BREAK er %s\r\n", shell.breakSetting != 0 ? "on" : "off");
    return;
  }
  toLowerText(argument);
  const char* setting = *argument == '=' ? argument + 1 : argument;
  if (std::strcmp(setting, "on") == 0) {
    shell.breakSetting = 1;
  } else if (std::strcmp(setting, "off") == 0) {
    shell.breakSetting = 0;
  } else {
    // The setting keeps its old value here.
    printFormatted("Angiv ON eller OFF\r\n");
  }
}

void userCommand(char* argument, char*) {
  if (*argument != '\0') {
    // Starting from the current user makes the assignment below harmless after an error: the
    // message appears, then the unchanged number.
    uint16_t user = shell.currentUser;
    if (parseNumberInRange(argument, lowestUser, highestUser, user) == -1) {
      printFormatted("Fejl i brugernummer\r\n");
    }
    // The range 0 to 15 fits the narrower type, so the cast loses nothing.
    shell.currentUser = static_cast<uint8_t>(user);
  }
  printFormatted("Brugernummer er %d\r\n", shell.currentUser);
}

}  // namespace zebsh
