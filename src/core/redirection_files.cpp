#include "core/redirection_files.h"

#include <cstring>

#include "commands/copy_devices.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "fs/owned_handle.h"
#include "host/host.h"
#include "host/run_report.h"
#include "shell/output.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"
#include "shell/user_number.h"

namespace zebsh {
namespace {

constexpr uint8_t fromStart = 0;
constexpr uint8_t fromEnd = 2;
constexpr uint16_t copyChunk = 512;

// A made file deleted when its owner goes, also when a device error abandons the work.
class MadeFileRemover {
 public:
  explicit MadeFileRemover(const char* name) : name_(name) {}
  ~MadeFileRemover() {
    const CleanUpScope cleanUp;
    deleteMadeFile(name_);
  }
  MadeFileRemover(const MadeFileRemover&) = delete;
  MadeFileRemover& operator=(const MadeFileRemover&) = delete;

 private:
  const char* name_;
};

bool namesDevice(const char* name) {
  char lower[redirectionNameSize];
  std::strcpy(lower, name);
  toLowerText(lower);
  return pathNamesDevice(lower);
}

bool onZebDrive(const char* name) {
  const char* rest = nullptr;
  return !namesDevice(name) && classifyDrive(takeDrivePrefix(name, rest)) == zebMedium;
}

// A file with a generated name in the root of the drive, noted as made.
FileHandle makeFileInRoot(uint16_t drive, RedirectedHandle& record, RedirectedTo to) {
  char* name = record.madeFile;
  name[0] = static_cast<char>('A' + drive);
  name[1] = ':';
  name[2] = '/';
  name[3] = '\0';
  const int16_t handle = host::dos().createUniqueFile(name, attrSystem);
  if (handle >= 0) record.to = to;
  return handle;
}

uint16_t driveOf(const char* name) {
  const char* rest = nullptr;
  return takeDrivePrefix(name, rest);
}

FileHandle copyZebFileForReading(const char* name, RedirectedHandle& record) {
  OwnedHandle zeb(fileOpen(name, openReadDenyWrite));
  if (zeb.get() < 0) return zeb.get();
  OwnedHandle copy(makeFileInRoot(driveOf(name), record, RedirectedTo::zebCopy));
  if (copy.get() < 0) return copy.get();
  char buffer[copyChunk];
  for (;;) {
    const int32_t got = fileRead(zeb.get(), buffer, sizeof buffer);
    if (got < 0) return static_cast<ErrorCode>(got);
    if (got == 0) break;
    // The host's disk is full: the command must not read a text cut short.
    if (fileWrite(copy.get(), buffer, static_cast<uint16_t>(got)) != got) return accessDenied;
  }
  fileSeek(copy.get(), 0, fromStart);
  return copy.release();
}

// The ZEB file is made (">") or found writable (">>") now, as a DOS file would be, so that its
// errors come before the command runs; the output waits in the host file until the end.
FileHandle startZebOutput(const char* name, bool append, RedirectedHandle& record) {
  const FileHandle zeb = append ? fileOpen(name, openWriteDenyAll) : fileCreate(name, 0);
  if (zeb < 0) return zeb;
  const ErrorCode closed = fileClose(zeb);
  if (closed < 0) return closed;
  const FileHandle copy = makeFileInRoot(driveOf(name), record, RedirectedTo::zebCopy);
  if (copy < 0) return copy;
  // With its drive: the current drive may change before the output is added.
  char* kept = record.zebFile;
  if (name[0] != '\0' && name[1] == ':') {
    std::strcpy(kept, name);
  } else {
    kept[0] = static_cast<char>('A' + driveOf(name));
    kept[1] = ':';
    std::strcpy(kept + 2, name);
  }
  record.zebUser = shell.currentUser;
  record.zebNew = !append;
  return copy;
}

}  // namespace

FileHandle openInputFile(const char* name, RedirectedHandle& record) {
  if (onZebDrive(name)) return copyZebFileForReading(name, record);
  const FileHandle handle =
      namesDevice(name) ? host::dos().openFile(name, openReadDenyWrite) : fileOpen(name, openReadDenyWrite);
  if (handle >= 0) record.to = RedirectedTo::file;
  return handle;
}

FileHandle openOutputFile(const char* name, bool append, RedirectedHandle& record) {
  if (onZebDrive(name)) return startZebOutput(name, append, record);
  FileHandle handle;
  if (namesDevice(name)) {
    // A device on any drive is the host's, a ZEB drive's included.
    handle = append ? host::dos().openFile(name, openWriteDenyAll) : host::dos().createFile(name, 0);
  } else {
    handle = append ? fileOpen(name, openWriteDenyAll) : fileCreate(name, 0);
  }
  if (handle < 0) return handle;
  record.to = RedirectedTo::file;
  if (append) fileSeek(handle, 0, fromEnd);
  return handle;
}

FileHandle createPipeFile(RedirectedHandle& record) {
  return makeFileInRoot(shell.currentDrive, record, RedirectedTo::pipe);
}

FileHandle openPipeInput(const char* pipeFile) { return host::dos().openFile(pipeFile, openReadDenyWrite); }

void deleteMadeFile(const char* name) { host::dos().deleteFile(name); }

void finishZebOutput(const RedirectedHandle& record) {
  const MadeFileRemover remover(record.madeFile);
  OwnedHandle copy(host::dos().openFile(record.madeFile, openReadDenyWrite));
  if (copy.get() < 0) return;
  const UserNumber user(record.zebUser);
  // A file made by ">" is made again with the output: when its writing is abandoned, the layer
  // removes it as it removes any new file; a file added to is cut back to where it ended.
  OwnedHandle zeb(record.zebNew ? fileCreate(record.zebFile, 0) : fileOpen(record.zebFile, openWriteDenyAll));
  if (zeb.get() < 0) {
    reportError(zeb.get());
    printNewline();
    return;
  }
  // The writer would cut the file at any point before its end.
  fileSeek(zeb.get(), 0, fromEnd);
  char buffer[copyChunk];
  bool full = false;
  for (;;) {
    const int32_t got = fileRead(copy.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    if (fileWrite(zeb.get(), buffer, static_cast<uint16_t>(got)) != got) {
      full = true;
      break;
    }
  }
  if (zeb.close() < 0 || full) {
    host::noteFailure();
    printLine("Disk fuld");
  }
}

}  // namespace zebsh
