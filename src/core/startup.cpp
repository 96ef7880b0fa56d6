/*
 * Brings the shell from program entry to its command loop. The global shell object carries nearly
 * every result, so programStart resets it before the process settings and the command tail are
 * stored there. shellMain then reads the host's settings, turns the tail into the first pending
 * text, takes the console lock and enters the command cycle. A release that is too old or a
 * refused lock ends the process on the way.
 */
#include "core/startup.h"

#include <cstring>

#include "commands/commands.h"
#include "console/parsing.h"
#include "core/command_cycle.h"
#include "core/console_lock.h"
#include "fs/file_access.h"
#include "host/host.h"
#include "host/run_report.h"
#include "shell/arena.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t lowestRelease = 0x1450;  // release 6.0
constexpr uint16_t releaseIgnoredBit = 0x0200;
constexpr uint8_t exitOldRelease = 255;
constexpr uint8_t exitOtherConsole = 1;

constexpr uint16_t prefixParagraphs = 0x10;  // the program segment prefix
constexpr uint16_t fullDataSegmentParagraphs = 0x1000;

constexpr char bannerSecondLine[] = "Kommandofortolker med f{lles kommandoer til DOS- og ZEB-diske";

constexpr char runAndExit[] = "!exit";
constexpr char runAndEchoOn[] = "!echo on";

// Copies up to a NUL or carriage return, whichever comes first, and cuts a longer tail so that the
// terminator still fits in commandTail.
void copyCommandTail(const char* tail) {
  size_t length = 0;
  while (length < sizeof shell.commandTail - 1 && tail[length] != '\0' && tail[length] != '\r') {
    shell.commandTail[length] = tail[length];
    ++length;
  }
  shell.commandTail[length] = '\0';
}

void refuseOldRelease() {
  // The ignored bit is cleared before the comparison, so 0x1650 counts as 0x1450 and is accepted.
  const uint16_t release = host::dos().hostRelease() & static_cast<uint16_t>(~releaseIgnoredBit);
  if (release < lowestRelease) {
    printFormatted("Kr{ver Tarvex 6.0\r\n");
    host::dos().terminate(exitOldRelease);
  }
}

// The handle-table entry of a handle, read by swapping in "no file" and putting it straight back.
uint8_t readHandleEntry(uint8_t handle) {
  const uint8_t entry = host::dos().swapHandleEntry(handle, 0xFF);
  host::dos().swapHandleEntry(handle, entry);
  return entry;
}

// Steps over the tail's switches: C is noted, E is consumed up to the next blank, any other
// letter is ignored. Returns the first character that does not start a switch.
const char* parseTailSwitches(const char* p, bool& runOnly) {
  for (;;) {
    p = skipBlanks(p);
    if (*p != shell.switchChar) return p;
    ++p;
    const char letter = toUpperAscii(*p);
    // A switch character at the very end leaves p on the terminator, and the next round returns it
    // as an empty command.
    if (letter == '\0') continue;
    ++p;
    // The letter needs no blank after it: with '/' as switch character, "/Cdir" and "/C dir" both
    // set runOnly and return "dir".
    if (letter == 'C') {
      runOnly = true;
    } else if (letter == 'E') {
      while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    }
  }
}

// The start-up text: the tail's command, then "!exit" or "!echo on". A tail too long for both
// in inputBuffer is cut, so that the ending always fits.
void buildStartupText(const char* command, const char* ending) {
  char* text = reinterpret_cast<char*>(shell.inputBuffer);
  const size_t endingLength = std::strlen(ending);
  // Room is kept for the ending and its terminator: "!exit" leaves the buffer size less 6 for the
  // command.
  const size_t room = sizeof shell.inputBuffer - 1 - endingLength;
  size_t length = std::strlen(command);
  if (length > room) length = room;
  std::memcpy(text, command, length);
  std::memcpy(text + length, ending, endingLength + 1);
  // This points into inputBuffer and is no copy, so the text lasts only until that buffer is
  // written again.
  shell.pendingText = text;
}

}  // namespace

void initialiseShell(const char* commandTail) {
  host::DosServices& dos = host::dos();
  refuseOldRelease();
  dos.setBreakChecking(1);
  shell.breakSetting = 1;
  shell.lastReturnCode = dos.lastReturnCode();
  // This must be read before parseTailSwitches, which compares against it.
  shell.switchChar = static_cast<char>(dos.switchCharacter());
  // With another switch character the slash is free to separate path names.
  if (shell.switchChar != '/') {
    shell.pathSeparator = '/';
    shell.pathSeparatorText[0] = '/';
  }
  shell.currentDrive = dos.currentDisk();
  dos.countryInfo(shell.countryInfo);
  shell.savedStdinEntry = readHandleEntry(0);
  shell.savedStdoutEntry = readHandleEntry(1);

  bool runOnly = false;
  const char* command = parseTailSwitches(commandTail, runOnly);
  // Returning here keeps the version text and banner out of the output of a single command.
  if (runOnly) {
    buildStartupText(command, runAndExit);
    return;
  }
  buildStartupText(command, runAndEchoOn);
  char none[1] = {};
  verCommand(none, none);
  printLine(bannerSecondLine);
}

void resetShellState() {
  shell = ShellState{};
  host::clearFailures();
  resetArena();
  resetFileAccess();
}

void programStart(const char* commandTail) {
  resetShellState();
  takeProcessSettings();
  copyCommandTail(commandTail);
  shellMain(shell.commandTail);
}

void takeProcessSettings() {
  host::DosServices& dos = host::dos();
  shell.programSegment = dos.programSegment();
  dos.setBreakHandler(onBreak);
  // The data area is rounded up to whole 16-byte paragraphs: an end at 100 gives 7, and the prefix
  // makes it 23.
  shell.neededParagraphs = static_cast<uint16_t>(prefixParagraphs + (dataAreaEnd + 15) / 16);
  shell.fullParagraphs = prefixParagraphs + fullDataSegmentParagraphs;
  dos.resizeMemory(shell.neededParagraphs);
  shell.processDescriptor = host::native().processDescriptor();
}

void shellMain(const char* commandTail) {
  initialiseShell(commandTail);
  // Any nonzero result is a refusal, and the process ends before a command is run.
  if (takeConsoleLock() != 0) {
    printFormatted("ZEB kan kun bruges fra een konsol ad gangen");
    host::dos().terminate(exitOtherConsole);
  }
  host::dos().selectDisk(static_cast<uint8_t>(shell.currentDrive));
  // While this is true, reportDeviceError answers Fail unasked wherever Fail is allowed; false
  // lets the dialogue appear.
  shell.commandRunning = false;
  runCommandCycle();
}

}  // namespace zebsh
