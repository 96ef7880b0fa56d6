#include "commands/copy_transfer.h"

#include <cstring>

#include "commands/copy_devices.h"
#include "commands/text_files.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "host/host.h"
#include "host/run_report.h"
#include "shell/output.h"

namespace zebsh {
namespace {

constexpr uint8_t fromStart = 0;
constexpr uint8_t fromEnd = 2;
constexpr char diskFull[] = "\r\nDisk fuld\r\n";

void reportOnLine(int16_t code) {
  reportError(code);
  printNewline();
}

// A short write is a full disk; a refused one (a ZEB file that takes bytes only at its end, a
// device that takes none) shows its own message.
void reportWriteFailure(int32_t written) {
  if (written < 0) {
    reportOnLine(static_cast<int16_t>(written));
  } else {
    host::noteFailure();
    printString(diskFull);
  }
}

void takeDestination(FileHandle handle, const char* path, bool appended, CopyState& state) {
  state.destinationHandle = handle;
  state.destinationOpen = true;
  state.destinationAppended = appended;
  state.destinationName = path;
}

// A file the sources were being added to ends again where its own data ended: a write of
// nothing sets the file's end at the position.
void cutBackAppended(CopyState& state) {
  if (fileSeek(state.destinationHandle, state.appendStart, fromStart) < 0) return;
  fileWrite(state.destinationHandle, state.transferBuffer, 0);
  if (state.endMarkReplaced) {
    const char mark = ctrlZ;
    fileWrite(state.destinationHandle, &mark, 1);
  }
}

// Closes the destination after a failure: a new one is deleted, an appended one cut back.
void dropDestination(CopyState& state) {
  if (!state.destinationOpen) return;
  if (state.destinationAppended) cutBackAppended(state);
  fileClose(state.destinationHandle);
  state.destinationOpen = false;
  if (!state.destinationAppended) fileDelete(state.destinationName);
}

// The bytes of the file before its first Ctrl-Z, or -1 after the message of an open or read
// error. Reading ends at the Ctrl-Z or at the first short read. The file is read through a
// reading handle of its own, closed before the file is opened for writing.
int32_t textLength(const char* path, CopyState& state) {
  const FileHandle handle = fileOpen(path, openRead);
  if (handle < 0) {
    reportOnLine(handle);
    return -1;
  }
  int32_t length = 0;
  for (;;) {
    const int32_t count = fileRead(handle, state.transferBuffer, state.transferSize);
    if (count < 0) {
      reportOnLine(static_cast<int16_t>(count));
      length = -1;
      break;
    }
    const void* mark = std::memchr(state.transferBuffer, ctrlZ, static_cast<std::size_t>(count));
    if (mark != nullptr) {
      length += static_cast<int32_t>(static_cast<const uint8_t*>(mark) - state.transferBuffer);
      break;
    }
    length += count;
    if (count != state.transferSize) break;
  }
  fileClose(handle);
  return length;
}

// Reads the next piece of the open source; the source is closed at its end.
int fillBuffer(CopyState& state) {
  state.bufferFull = false;
  const int32_t result = fileRead(state.sourceHandle, state.transferBuffer, state.transferSize);
  if (result < 0) {
    reportOnLine(static_cast<int16_t>(result));
    closeSource(state);
    return -1;
  }
  uint16_t count = static_cast<uint16_t>(result);
  // A short read ends a file. A device ends at a Ctrl-Z, or when it has nothing more to give
  // (NUL, or console input that has run out), so that the copy cannot wait for ever.
  bool atEnd = state.sourceIsDevice ? count == 0 : count != state.transferSize;
  if (state.asciiMode) {
    const void* mark = std::memchr(state.transferBuffer, ctrlZ, count);
    if (mark != nullptr) {
      count = static_cast<uint16_t>(static_cast<const uint8_t*>(mark) - state.transferBuffer);
      atEnd = true;
    }
  }
  state.bufferCount = count;
  if (atEnd) closeSource(state);
  state.bufferFull = true;
  return 0;
}

// Creates the destination; -1 without a message when it is open already or the name is a
// pattern or empty.
int createDestination(char* path, CopyState& state) {
  if (state.destinationOpen || hasWildcard(path) || path[0] == 0) return -1;
  if (isDeviceName(splitDrive(path), state)) state.keepStamp = false;
  const FileHandle handle = fileCreate(path, 0);
  if (handle < 0) {
    reportOnLine(handle);
    return -1;
  }
  takeDestination(handle, path, false, state);
  return 0;
}

}  // namespace

void closeSource(CopyState& state) {
  if (!state.sourceOpen) return;
  fileClose(state.sourceHandle);
  state.sourceOpen = false;
}

int openSource(char* path, CopyState& state, int16_t foundAttributes) {
  state.sourceOpen = false;
  state.bufferFull = false;
  state.sourceIsDevice = isDeviceName(splitDrive(path), state);
  if (state.sourceIsDevice) {
    state.keepStamp = false;
    if (!state.asciiMode) {
      printString("Cannot do binary reads from a device\r\n");
      return -1;
    }
    // The serial line is read one byte at a time from here on.
    if (state.deviceIndex == deviceAux) state.transferSize = 1;
  }
  FileHandle handle = fileOpen(path, openReadDenyWrite);
  if (handle == accessDenied) handle = fileOpen(path, openRead);
  if (handle < 0) {
    reportOnLine(handle);
    return -1;
  }
  state.sourceHandle = handle;
  state.sourceOpen = true;
  fileDateTime(false, handle, state.sourceTime, state.sourceDate);
  const int16_t attributes =
      foundAttributes >= 0 ? foundAttributes : fileAttributes(path, state.searchAttributes, false);
  state.sourceAttributes = attributes < 0 ? 0 : static_cast<uint16_t>(attributes);
  if (fillBuffer(state) != 0) return -1;
  state.bufferFull = true;
  return 0;
}

int openForAppend(const char* path, CopyState& state) {
  stampNow(path, state);
  // In text mode the new data replaces the old end mark.
  const int32_t textEnd = state.asciiMode ? textLength(path, state) : 0;
  if (textEnd < 0) return -1;
  const FileHandle handle = fileOpen(path, openReadWriteExclusive);
  if (handle < 0) {
    reportOnLine(handle);
    return -1;
  }
  takeDestination(handle, path, true, state);
  const int32_t end = fileSeek(handle, 0, fromEnd);
  const int32_t start = (end >= 0 && state.asciiMode) ? fileSeek(handle, textEnd, fromStart) : end;
  if (start < 0) {
    // Nothing has been written: the file is closed as it was.
    fileClose(handle);
    state.destinationOpen = false;
    return -1;
  }
  state.appendStart = start;
  state.endMarkReplaced = start < end;
  return 0;
}

int copyOneSource(char* sourcePath, char* destinationPath, CopyState& state) {
  do {
    if (!state.bufferFull) {
      const int result = state.sourceOpen ? fillBuffer(state) : openSource(sourcePath, state);
      if (result != 0) return -1;
    }
    if (!state.destinationOpen) {
      state.copyFailed = static_cast<int16_t>(createDestination(destinationPath, state));
      if (state.copyFailed != 0) {
        closeSource(state);
        return -1;
      }
    }
    if ((state.copySwitches & copyClearBit7) != 0) {
      for (uint16_t i = 0; i < state.bufferCount; ++i) state.transferBuffer[i] &= 0x7F;
    }
    const int32_t written = fileWrite(state.destinationHandle, state.transferBuffer, state.bufferCount);
    if (written < state.bufferCount) {
      reportWriteFailure(written);
      state.copyFailed = 1;
      closeSource(state);
      return -1;
    }
    state.bufferFull = false;
  } while (state.sourceOpen);
  if (!state.concatenating) {
    finishDestination(destinationPath, state.copyFailed != 0, state);
    if (state.copyFailed != 0) return -1;
    ++state.copiedCount;
  }
  return 0;
}

void finishDestination(const char* path, bool abandon, CopyState& state) {
  bool textEnd = state.asciiMode && !pathNamesDevice(path);
  if (!state.destinationOpen) return;
  if (abandon) {
    dropDestination(state);
    return;
  }
  if ((state.destinationSwitches & switchText) != 0) textEnd = true;
  if ((state.destinationSwitches & switchBinary) != 0) textEnd = false;
  if (textEnd) {
    const char mark = ctrlZ;
    fileWrite(state.destinationHandle, &mark, 1);
  }
  // The copy takes the source's attributes as it is closed (a ZEB medium refuses them, which is
  // no failure of the copy): the hidden bit only with /s, and always with a password.
  uint16_t attributes = state.sourceAttributes;
  if ((state.copySwitches & copyHiddenAndSystem) == 0) attributes &= static_cast<uint16_t>(~attrHidden);
  if (std::strchr(fileNamePart(path), passwordSeparator) != nullptr) attributes |= attrHidden;
  if (state.keepStamp) fileDateTime(true, state.destinationHandle, state.sourceTime, state.sourceDate);
  const ErrorCode closed = state.keepStamp ? fileCloseWithAttributes(state.destinationHandle, attributes)
                                           : fileClose(state.destinationHandle);
  state.destinationOpen = false;
  if (closed < 0) {
    // The file could not be completed (on a ZEB drive its last block found no room): a new
    // one is deleted like any other on a full disk, an appended one opened again and cut back.
    host::noteFailure();
    printString(diskFull);
    state.copyFailed = 1;
    if (!state.destinationAppended) {
      fileDelete(state.destinationName);
    } else if (const FileHandle reopened = fileOpen(state.destinationName, openReadWriteExclusive);
               reopened >= 0) {
      state.destinationHandle = reopened;
      cutBackAppended(state);
      fileClose(reopened);
    }
  }
}

int stampNow(const char* path, CopyState& state) {
  const host::DosDate date = host::dos().getDate();
  const host::DosTime time = host::dos().getTime();
  state.sourceDate = static_cast<uint16_t>((date.year - 1980) * 512 + date.month * 32 + date.day);
  state.sourceTime = static_cast<uint16_t>(time.hour * 2048 + time.minute * 32 + time.second / 2);
  const FileHandle handle = fileOpen(path, openReadWriteExclusive);
  if (handle < 0) {
    reportOnLine(handle);
    return -1;
  }
  fileDateTime(true, handle, state.sourceTime, state.sourceDate);
  fileClose(handle);
  return 0;
}

void closeAbandonedFiles(CopyState& state) {
  // A ZEB file is forgotten by the layer at the head of the next turn, writing nothing; closing
  // it here would go to the disk, which may be what failed.
  if (state.sourceOpen && !isZebHandle(state.sourceHandle)) closeSource(state);
  if (state.destinationOpen && !isZebHandle(state.destinationHandle)) dropDestination(state);
  state.sourceOpen = false;
  state.destinationOpen = false;
}

}  // namespace zebsh
