// The shell's global state: what start-up establishes and every part of the shell reads.
// It lives in one object so that a test (or a second shell in one process) can start afresh
// with resetShellState() (core/startup.h).
#pragma once

#include <cstdint>

#include "host/dos_services.h"
#include "host/native_services.h"
#include "shell/redirection_state.h"

namespace zebsh {

struct BatchContext;
struct ForState;

// The state bits of each direction of redirection: in force, and held by the batch run or the
// FOR command whose own command line asked for it (then undone only once that has ended).
constexpr uint8_t redirectionActive = 1;
constexpr uint8_t redirectionHeldByBatch = 2;
constexpr uint8_t redirectionHeldByFor = 8;

struct ShellState {
  uint16_t programSegment = 0;  // the shell's own process, for the break entry
  // The two sizes of the program's memory block in paragraphs: what it needs, and what it would
  // be with the data area extended to a full 64 KiB (COPY borrows the difference).
  uint16_t neededParagraphs = 0;
  uint16_t fullParagraphs = 0;

  char commandTail[128] = {};
  // Console buffered-input record: [0] capacity, [1] count, text from [2].
  uint8_t inputBuffer[132] = {};
  // Rest of the current command text, inside inputBuffer; null or empty: nothing pending.
  char* pendingText = nullptr;
  // Set by the first console read: until then inputBuffer holds the start-up text, whose
  // count byte is not a line length and so offers no template to the line editor.
  bool inputBufferHoldsLine = false;

  uint16_t currentDrive = 0;  // 0 = A
  char switchChar = '/';
  char pathSeparator = '\\';
  char pathSeparatorText[2] = {'\\', 0};
  uint16_t breakSetting = 1;
  uint16_t lastReturnCode = 0;
  bool echoOn = false;
  bool newlineOwed = false;
  bool commandRunning = true;
  bool consoleOverride = false;
  bool recoveryPointRecorded = false;  // the first turn has begun
  bool breakHeld = false;              // a break arrived before that
  uint8_t savedStdinEntry = 1;
  uint8_t savedStdoutEntry = 1;
  host::FarAddress processDescriptor{};
  uint8_t countryInfo[host::countryInfoSize] = {};

  // Redirection and pipes: the state bits above for standard input and output; the current
  // command's output goes into a pipe (it ended at "|"); its input comes from the pipe file.
  uint8_t inputRedirection = 0;
  uint8_t outputRedirection = 0;
  bool pipePending = false;
  bool pipeInputPending = false;
  RedirectionState redirection;
  bool promptBusy = false;
  bool lineFeedHinted = false;  // the user has been told once that a batch line held an LF

  int16_t parsedDrive = 0;  // drive of the last splitDrive
  uint8_t currentUser = 0;  // ZEB user number 0..15

  // Batch processing: levels and the running FOR command.
  uint16_t batchDepth = 0;
  BatchContext* currentBatch = nullptr;  // the innermost level
  ForState* activeFor = nullptr;

  // Paging (fixed screen of 24 lines by 80 columns).
  int16_t linesLeft = 0;

  uint16_t dirDefaultOptions = 0x0011;  // DIR: the stored default switches (D and L at start)

  // Console-lock records.
  uint8_t consoleQueueDescriptor[host::queueDescriptorSize] = {};
  uint8_t consoleQueueBlock[host::queueBlockSize] = {};
  uint8_t diskQueue[host::queueBlockSize] = {};
  uint16_t systemDataSegment = 0;
};

extern ShellState shell;

// Which directions a batch level or FOR command holds (the bits holdRedirections answers).
constexpr uint8_t holdsInput = 1;
constexpr uint8_t holdsOutput = 2;

// A batch level or FOR command starts: a redirection its own command line put in force (exactly
// active, not already held) is held by it, with heldBit, until it ends. Answers the directions
// it took, which the owner gives back with dropHeldRedirections as it ends.
inline uint8_t holdRedirections(uint8_t heldBit) {
  uint8_t taken = 0;
  if (shell.inputRedirection == redirectionActive) {
    shell.inputRedirection |= heldBit;
    taken |= holdsInput;
  }
  if (shell.outputRedirection == redirectionActive) {
    shell.outputRedirection |= heldBit;
    taken |= holdsOutput;
  }
  return taken;
}

// The owner of a hold has ended: its redirections stay in force only until the next turn puts
// them back. Answers whether it held any.
inline bool dropHeldRedirections(uint8_t heldBit, uint8_t taken) {
  if ((taken & holdsInput) != 0) shell.inputRedirection &= static_cast<uint8_t>(~heldBit);
  if ((taken & holdsOutput) != 0) shell.outputRedirection &= static_cast<uint8_t>(~heldBit);
  return taken != 0;
}

}  // namespace zebsh
