// What redirection and pipes keep between turns, beside the state bits of shell_state.h: for
// each standard handle what it is led to, the files that go when the redirection ends, and the
// pipe between two commands.
#pragma once

#include <cstdint>

namespace zebsh {

struct ForState;

// "X:/" and a generated name of at most 12 characters with its NUL.
constexpr int pipeNameSize = 16;
// A file name as the command gives it: at most 66 characters and the NUL.
constexpr int redirectionNameSize = 67;

enum class RedirectedTo : uint8_t {
  nothing,
  file,     // a file or device opened by its name
  pipe,     // a pipe file: deleted when the input is put back, handed over when the output is
  zebCopy,  // a host file standing for a ZEB file, which a DOS handle cannot reach
};

struct RedirectedHandle {
  RedirectedTo to = RedirectedTo::nothing;
  // The file the shell made for the redirection (pipe or copy), deleted when it ends.
  char madeFile[pipeNameSize] = {};
  // Output to a ZEB file: the file the copy goes into when the redirection ends, with its drive.
  char zebFile[redirectionNameSize + 2] = {};
  uint8_t zebUser = 0;  // the user number the ZEB file belongs to
  bool zebNew = false;  // made by ">": written afresh, so an abandoned write leaves no file
};

// Where a command came from: the console (depth 0, no FOR), a batch level or a FOR command.
struct CommandSource {
  uint16_t batchDepth = 0;
  const ForState* forState = nullptr;
  bool operator==(const CommandSource&) const = default;
};

struct RedirectionState {
  RedirectedHandle input;
  RedirectedHandle output;
  // The pipe file handed over to the command behind "|", until that command takes it.
  char pipeInputFile[pipeNameSize] = {};
  // The source of the command that ended at "|": the command behind it is that source's next.
  CommandSource pipeSource;
  // The command that ran last was left through the recovery point.
  bool commandAbandoned = false;
  // A pipe broke (its writer failed or was abandoned): the reader behind it must not run.
  bool pipeBroken = false;
  // The command of this turn is the reader of a broken pipe, from a batch file or FOR command.
  bool skipCommand = false;
};

}  // namespace zebsh
