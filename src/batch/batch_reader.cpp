// The batch reader: bytes of the current level's file through one 128-byte buffer (a read per
// refill, and a seek only where a refill does not go on from the last), split into lines at CR,
// Ctrl-Z and "|", with "%" references expanded as the bytes arrive, so the line the cycle gets
// is never scanned again.
#include "batch/batch_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "batch/batch_levels.h"
#include "batch/batch_records.h"
#include "console/parsing.h"
#include "fs/file_access.h"
#include "host/run_report.h"
#include "shell/environment.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr uint16_t readBufferSize = 128;
constexpr int lineMax = batchLineSize - 1;  // ordinary characters stop here
constexpr int expansionMax = 126;           // parameters and values stop here
constexpr char carriageReturn = '\r';

// Shared by all levels; emptied whenever the current file is closed, so it never holds bytes
// of another level's file.
uint8_t readBuffer[readBufferSize];
int16_t readCount = 0;
uint32_t readStart = 0;

// The bytes take() treats apart; every other byte is only appended.
constexpr std::array<bool, 256> specialBytes = [] {
  std::array<bool, 256> table{};
  for (const uint8_t byte :
       {uint8_t{0x00}, uint8_t{carriageReturn}, ctrlZ, uint8_t{'%'}, uint8_t{'|'}, uint8_t{'\n'}}) {
    table[byte] = true;
  }
  return table;
}();

// One line being built: its characters, and where an open %name% reference began.
class LineBuilder {
 public:
  LineBuilder(char* line, bool labelSearch) : line_(line), labelSearch_(labelSearch) {}

  // Takes the run of ordinary bytes the buffer holds at the position, as take() would one by
  // one: most of a line goes so, in one copy.
  void takeBufferedRun() {
    BatchContext& level = *shell.currentBatch;
    const uint32_t offset = level.position - readStart;
    if (level.atEnd != 0 || offset >= static_cast<uint32_t>(readCount)) return;
    const uint8_t* const from = readBuffer + offset;
    const uint8_t* const end = readBuffer + readCount;
    const uint8_t* stop = from;
    while (stop != end && !specialBytes[*stop]) ++stop;
    const auto run = static_cast<std::size_t>(stop - from);
    const std::size_t kept = std::min(run, static_cast<std::size_t>(lineMax - length_));
    std::memcpy(line_ + length_, from, kept);
    length_ += static_cast<int>(kept);
    level.position += static_cast<uint32_t>(run);
  }

  // Treats one byte of the file; true when it ended the line.
  bool take(uint8_t byte) {
    switch (byte) {
      case 0x00:
        append(static_cast<char>(0xFF));
        return false;
      case carriageReturn:
        readBatchChar();  // the LF of CR LF, or whatever stands there
        return true;
      case ctrlZ:
        shell.currentBatch->atEnd = 1;
        return true;
      case '%':
        return expandPercent();
      case '|':
        if (labelSearch_) break;
        shell.pipePending = true;
        return true;
      case '\n':
        heldLineFeed_ = true;
        break;
      default:
        break;
    }
    append(static_cast<char>(byte));
    return false;
  }

  void finish() { line_[length_] = '\0'; }
  // A byte of the file itself was an LF (a value put in by "%" does not count).
  bool heldLineFeed() const { return heldLineFeed_; }

 private:
  void append(char c) {
    if (length_ < lineMax) line_[length_++] = c;
  }

  bool expandPercent() {
    if (referenceStart_ >= 0) {
      closeReference();
      return false;
    }
    const uint8_t next = readBatchChar();
    if (next >= '0' && next <= '9') {
      appendParameter(static_cast<uint32_t>(next - '0') + shell.currentBatch->shiftCount);
      return false;
    }
    if (next == '%') {
      append('%');
      return false;
    }
    referenceStart_ = length_;
    return take(next);
  }

  // A parameter that would take the line past its limit is left out whole.
  void appendParameter(uint32_t index) {
    const char* parameter = shell.currentBatch->parameters;
    for (uint32_t n = 0; n < index && *parameter != '\0'; ++n) parameter += std::strlen(parameter) + 1;
    const std::size_t size = std::strlen(parameter);
    if (length_ + size > static_cast<std::size_t>(expansionMax)) return;
    std::memcpy(line_ + length_, parameter, size);
    length_ += static_cast<int>(size);
  }

  // The name since the opening "%" leaves the line and its value, if set, takes its place.
  void closeReference() {
    const int nameLength = length_ - referenceStart_;
    length_ = referenceStart_;
    referenceStart_ = -1;
    // A name too long for the key buffer with its "=" and NUL can name no variable.
    char key[batchLineSize];
    if (nameLength > static_cast<int>(sizeof key) - 2) return;
    for (int i = 0; i < nameLength; ++i) key[i] = toUpperAscii(line_[length_ + i]);
    key[nameLength] = '=';
    key[nameLength + 1] = '\0';
    char value[batchLineSize];
    if (getEnvVar(key, value, sizeof value) < 0) return;
    for (const char* v = value; *v != '\0' && length_ < expansionMax; ++v) line_[length_++] = *v;
  }

  char* line_;
  bool labelSearch_;
  int length_ = 0;
  int referenceStart_ = -1;
  bool heldLineFeed_ = false;
};

// A file written with Linux line ends reads as one long line; the user learns why once, on
// standard error, while the session's output stays as DOS gives it.
void hintAtLineFeeds() {
  if (shell.lineFeedHinted) return;
  shell.lineFeedHinted = true;
  char note[240];
  std::snprintf(note, sizeof note,
                "%s: a line holds an LF; batch lines end at CR LF: convert the file with unix2dos, "
                "or write it with printf '...\\r\\n'",
                shell.currentBatch->fileName);
  host::noteToUser(note);
}

// One line of any kind into buffer.
void readOneLine(char* buffer, bool labelSearch) {
  LineBuilder line(buffer, labelSearch);
  do {
    line.takeBufferedRun();
  } while (!line.take(readBatchChar()));
  line.finish();
  if (line.heldLineFeed()) hintAtLineFeeds();
  BatchContext& level = *shell.currentBatch;
  if (level.atEnd != 0) return;
  // A Ctrl-Z or the end right after the line: the file is known to be at its end before the
  // line runs, so no empty line follows the last one.
  if (readBatchChar() == ctrlZ) {
    level.atEnd = 1;
  } else {
    --level.position;
  }
}

}  // namespace

void emptyBatchReadBuffer() { readCount = 0; }

uint8_t readBatchChar() {
  BatchContext& level = *shell.currentBatch;
  if (level.atEnd != 0) return ctrlZ;
  // A position before the buffered stretch wraps to an offset past it.
  const uint32_t offset = level.position - readStart;
  if (offset < static_cast<uint32_t>(readCount)) {
    ++level.position;
    return readBuffer[offset];
  }
  // The handle stands right after the stretch it last gave while the buffer holds it, so a
  // refill that goes on from there needs no seek.
  const bool follows = readCount > 0 && offset == static_cast<uint32_t>(readCount);
  // Empty while the refill runs: a read abandoned on the way leaves no stretch that seems valid.
  readCount = 0;
  readStart = level.position;
  // A position past the end of a file that was shortened meanwhile reads as its end; a seek
  // or read that fails ends the file too.
  const bool placed = follows || fileSeek(level.handle, static_cast<int32_t>(level.position), 0) >= 0;
  const int32_t count = placed ? fileRead(level.handle, readBuffer, readBufferSize) : -1;
  if (count <= 0) {
    level.atEnd = 1;
    return ctrlZ;
  }
  readCount = static_cast<int16_t>(count);
  ++level.position;
  return readBuffer[0];
}

void readBatchLine(char* buffer, bool wantLabel) {
  for (;;) {
    readOneLine(buffer, wantLabel);
    if (shell.currentBatch->atEnd != 0 || (buffer[0] == ':') == wantLabel) return;
  }
}

BatchLine nextBatchCommand(char* buffer) {
  buffer[0] = '\0';
  while (shell.batchDepth != 0 && shell.currentBatch->atEnd != 0) {
    const bool heldDropped = endBatchLevel();
    // The enclosing level waits a turn when the ended level's redirection is to be put back
    // first, or when the FOR command it suspended goes on with its next item.
    if (shell.batchDepth != 0 && (heldDropped || shell.activeFor != nullptr)) return {false, false};
  }
  // A device error answered Abort while the next line is read leaves that line unread, and the
  // next turn would meet the same error again, for ever if it lasts. The job then counts as
  // ended by a critical error, so the next turn asks whether to stop it (yes by default).
  try {
    if (shell.batchDepth == 0 || !ensureBatchFileOpen()) return {false, true};
    readBatchLine(buffer, false);
  } catch (...) {
    shell.lastReturnCode = endedByCriticalError;
    throw;
  }
  if (shell.currentBatch->atEnd != 0) {
    closeBatchFile();
  } else {
    releaseZebBatchFile();
  }
  if (buffer[0] == '@') {
    std::memmove(buffer, buffer + 1, std::strlen(buffer));
    return {false, false};
  }
  return {true, shell.echoOn};
}

}  // namespace zebsh
