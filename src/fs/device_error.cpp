#include "fs/device_error.h"

#include "host/host.h"
#include "host/run_report.h"
#include "shell/handle_entry_override.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {

namespace {

// Errors down to -72 name a drive; -73 itself and those below it take the network branch.
constexpr int16_t firstNetworkError = -73;

const char* deviceMessage(int number) {
  switch (number) {
    case 19:
      return "Write protect error";
    case 21:
      return "Not ready error";
    case 23:
      return "Data error";
    case 25:
      return "Seek error";
    case 26:
      return "Bad media type";
    case 27:
      return "Sector not found";
    default:
      return "I/O error ";  // 20, 22, 24, 28 to 31, and any other device error
  }
}

const char* networkMessage(int number) {
  switch (number) {
    case 73:
      return "Password Error";
    case 74:
      return "does not support DOS functions";
    case 75:
      return "All local Network resources in use";
    case 76:
      return "Network Request has Timed-Out";
    case 77:
      return "Network Communications Error";
    case 78:
      return "all Resources in Use";
    case 79:
      return "not logged ON";
    default:
      return "";
  }
}

// Standard input and output lead to the console for as long as the dialogue lasts, whatever
// the command redirected; output is given back first, then input.
struct ConsoleForDialogue {
  HandleEntryOverride input{0, consoleEntry};
  HandleEntryOverride output{1, consoleEntry};
};

}  // namespace

namespace {
uint32_t reportedErrors = 0;
}  // namespace

uint32_t deviceErrorsReported() { return reportedErrors; }

DeviceAnswer reportDeviceError(int16_t error, uint8_t allowed, uint8_t drive, uint8_t direction,
                               uint8_t server) {
  ++reportedErrors;
  // No answer given during clean-up could leave it: the transfer is abandoned as Fail would.
  if (cleaningUp()) return answerFail;
  if (shell.commandRunning && (allowed & allowFail) != 0) return answerFail;
  ConsoleForDialogue console;
  printNewline();
  if (error > firstNetworkError) {
    printString(deviceMessage(-error));
    printFormatted(" %s drive %c", (direction & 1) != 0 ? "writing" : "reading",
                   static_cast<char>(drive + 0x41));
  } else {
    if (server != 0xFF) printFormatted("Server %02X:: ", server);
    printString(networkMessage(-error));
  }
  printNewline();
  return askDeviceAction(allowed);
}

DeviceAnswer askDeviceAction(uint8_t allowed) {
  for (;;) {
    // No answer can come from an input that has ended: the dialogue is answered Abort.
    const bool ended = host::dos().consoleInputEnded();
    printString("Abort");
    if (allowed & allowRetry) printFormatted(", %s", "Retry");
    if (allowed & allowIgnore) printFormatted(", %s", "Ignore");
    if (allowed & allowFail) printFormatted(", %s", "Fail");
    printString(" ? ");
    char key = ended ? 'A' : static_cast<char>(host::dos().readKeyEcho());
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    printNewline();
    if (key == 'A') {
      host::noteFailure();
      return answerAbort;
    }
    if (key == 'R' && (allowed & allowRetry)) return answerRetry;
    if (key == 'I' && (allowed & allowIgnore)) return answerIgnore;
    if (key == 'F' && (allowed & allowFail)) return answerFail;
  }
}

}  // namespace zebsh
