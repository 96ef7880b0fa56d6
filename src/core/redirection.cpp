// Redirection of standard input and output, and pipes.
//
// A pipe 'a | b' runs over three turns: a writes into a pipe file; the next turn puts standard
// output back and hands the file over, and b reads it; the turn after puts standard input back
// and deletes the file. A pipe whose writer could not be redirected, or was abandoned, is
// broken: its file is deleted and the command behind "|" (and behind that, along a chain) does
// not run.
#include "core/redirection.h"

#include <cstring>

#include "console/messages.h"
#include "core/command_cycle.h"
#include "core/command_input.h"
#include "core/redirection_files.h"
#include "core/redirection_scan.h"
#include "host/host.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint8_t standardInput = 0;
constexpr uint8_t standardOutput = 1;
constexpr uint8_t detached = 0xFF;

RedirectionState& state() { return shell.redirection; }

CommandSource currentSource() { return {shell.batchDepth, shell.activeFor}; }

// The batch level or FOR command that holds a redirection drops the hold as it ends (a FOR
// command suspended by a batch level it called still holds it).
bool heldByRunningOwner(uint8_t bits) {
  return (bits & (redirectionHeldByBatch | redirectionHeldByFor)) != 0;
}

// The standard handle is detached from the shell's own system file (which is never closed),
// made a duplicate of the opened handle, and the opened handle is closed.
void leadHandle(uint8_t standard, FileHandle opened) {
  host::dos().swapHandleEntry(standard, detached);
  host::dos().forceDuplicate(static_cast<uint16_t>(opened), standard);
  fileClose(opened);
}

void putBack(uint8_t standard, uint8_t savedEntry) {
  fileClose(standard);
  host::dos().swapHandleEntry(standard, savedEntry);
}

int redirectInput(const RedirectionNames& names) {
  RedirectionState& r = state();
  const bool fromPipe = shell.pipeInputPending;
  if (!fromPipe && !names.inputGiven) return 0;
  if ((shell.inputRedirection & redirectionActive) != 0) {
    printFormatted("Input Redirection Already Active");
    return -1;
  }
  FileHandle opened;
  if (fromPipe) {
    // The pipe is taken: from now on it goes with this input redirection.
    opened = openPipeInput(r.pipeInputFile);
    if (opened >= 0) {
      r.input.to = RedirectedTo::pipe;
      std::memcpy(r.input.madeFile, r.pipeInputFile, sizeof r.input.madeFile);
      shell.pipeInputPending = false;
    }
  } else {
    opened = openInputFile(names.input, r.input);
  }
  if (opened < 0) {
    reportError(opened);
    return -1;
  }
  shell.inputRedirection = redirectionActive;
  leadHandle(standardInput, opened);
  return 0;
}

int redirectOutput(const RedirectionNames& names, bool piped) {
  RedirectionState& r = state();
  if (!piped && !names.outputGiven) return 0;
  if ((shell.outputRedirection & redirectionActive) != 0) {
    printFormatted("Output Redirection Already Active");
    return -1;
  }
  const FileHandle opened =
      piped ? createPipeFile(r.output) : openOutputFile(names.output, names.append, r.output);
  if (opened < 0) {
    reportError(opened);
    return -1;
  }
  shell.outputRedirection = redirectionActive;
  leadHandle(standardOutput, opened);
  return 0;
}

void releaseInput() {
  RedirectionState& r = state();
  if ((shell.inputRedirection & redirectionActive) != 0) {
    if (heldByRunningOwner(shell.inputRedirection)) return;
    putBack(standardInput, shell.savedStdinEntry);
  }
  shell.inputRedirection = 0;
  if (r.input.to == RedirectedTo::pipe || r.input.to == RedirectedTo::zebCopy)
    deleteMadeFile(r.input.madeFile);
  r.input = RedirectedHandle{};
}

// A pipe handed over at an earlier turn that no command took (the command behind "|" was
// empty, or failed before its input): nothing may read it later.
void dropUntakenPipe() {
  if (!shell.pipeInputPending) return;
  deleteMadeFile(state().pipeInputFile);
  shell.pipeInputPending = false;
}

void releaseOutput() {
  RedirectionState& r = state();
  if ((shell.outputRedirection & redirectionActive) != 0) {
    if (heldByRunningOwner(shell.outputRedirection)) return;
    putBack(standardOutput, shell.savedStdoutEntry);
  }
  shell.outputRedirection = 0;
  if (r.output.to == RedirectedTo::pipe) {
    if (r.commandAbandoned) {
      deleteMadeFile(r.output.madeFile);
      r.pipeBroken = true;
    } else {
      std::memcpy(r.pipeInputFile, r.output.madeFile, sizeof r.pipeInputFile);
      shell.pipeInputPending = true;
    }
  } else if (r.output.to == RedirectedTo::zebCopy) {
    // Taken first: a device error while the ZEB file is written must not repeat the copy.
    const RedirectedHandle finished = r.output;
    r.output = RedirectedHandle{};
    finishZebOutput(finished);
  }
  r.output = RedirectedHandle{};
}

// The command behind a broken pipe is the next of the source the pipe's writer came from; when
// that source has ended (a batch file stopped after Ctrl-C), the reader went with it.
void skipPipeReader() {
  RedirectionState& r = state();
  if (!(r.pipeSource == currentSource())) return;
  if (!(r.pipeSource == CommandSource{})) {
    r.skipCommand = true;
    return;
  }
  // At the console the readers are dropped from the pending text, along the whole chain.
  char dropped[commandLineSize];
  do {
    shell.pipePending = false;
    if (shell.pendingText == nullptr || *shell.pendingText == '\0') break;
    shell.pendingText = splitCommand(shell.pendingText, dropped);
  } while (shell.pipePending);
  shell.pipePending = false;
}

}  // namespace

int applyRedirection(char* command) {
  RedirectionState& r = state();
  if (r.skipCommand) {
    r.skipCommand = false;
    if (shell.pipePending) {
      // The skipped reader writes into the next pipe of the chain, which breaks too.
      shell.pipePending = false;
      r.pipeSource = currentSource();
      r.pipeBroken = true;
    }
    return -1;
  }
  shell.newlineOwed = true;
  const bool piped = shell.pipePending;
  if (piped) r.pipeSource = currentSource();
  RedirectionNames names;
  takeRedirections(command, names);
  // pipePending stays set until the pipe file is made, so that a command abandoned on the way
  // leaves its pipe broken.
  if (redirectInput(names) < 0 || redirectOutput(names, piped) < 0) {
    if (piped) {
      shell.pipePending = false;
      r.pipeBroken = true;
    }
    return -1;
  }
  shell.pipePending = false;
  shell.newlineOwed = false;
  return 0;
}

void restoreRedirection() {
  RedirectionState& r = state();
  r.skipCommand = false;
  releaseInput();
  dropUntakenPipe();
  releaseOutput();
  if (shell.pipePending) {
    // A command ended at "|" but made no pipe: it was empty, or abandoned before redirecting.
    shell.pipePending = false;
    if (!r.commandAbandoned) r.pipeSource = currentSource();
    r.pipeBroken = true;
  }
  if (r.pipeBroken) {
    r.pipeBroken = false;
    skipPipeReader();
  }
  r.commandAbandoned = false;
}

void noteCommandAbandoned() { state().commandAbandoned = true; }

void endRedirections() {
  shell.inputRedirection &= redirectionActive;
  shell.outputRedirection &= redirectionActive;
  state().commandAbandoned = true;  // a pipe being written has no reader any more
  releaseInput();
  dropUntakenPipe();
  releaseOutput();
  shell.pipePending = false;
}

}  // namespace zebsh
