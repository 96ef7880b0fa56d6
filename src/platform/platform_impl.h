// The inside of Platform: the state that the files implementing its services share (the drive
// table, the system file table and the searches of dos/, the console of terminal/, the clock,
// the host memory and the queues) and the helpers between them. Each service file serves one
// family of calls; the tables' entries are declared in their own headers of dos/.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/process_directory.h"
#include "platform/base/unique_fd.h"
#include "platform/dos/attribute_places.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/file_buffers.h"
#include "platform/dos/file_table.h"
#include "platform/dos/host_directory.h"
#include "platform/dos/search_state.h"
#include "platform/host_memory.h"
#include "platform/platform.h"
#include "platform/queues.h"

namespace zebsh::platform {

struct Platform::Impl {
  Impl(PlatformConfig cfg, std::unique_ptr<Console> con, std::unique_ptr<Clock> clk);
  // The process ends: its open files are closed as DOS closes them, stamps and all, and the
  // files 5Ah placed elsewhere go.
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  PlatformConfig config;
  std::unique_ptr<Console> console;
  std::unique_ptr<Clock> clock;
  HostMemory memory;
  std::array<Drive, driveCount> drives;
  std::array<Drive, driveCount> configuredDrives;  // as given, for undoing an assignment
  uint8_t currentDrive = 2;
  uint16_t loggedIn = 0;
  std::vector<SystemFile> files;  // the system file table
  FileBuffers fileBuffers;        // the reads and writes of its host files held back
  uint8_t* transferAddress = nullptr;
  host::BreakHandler breakHandler = nullptr;
  bool breakChecking = false;
  uint8_t verify = 0;
  uint16_t programParagraphs = 0;
  std::vector<SearchState> searches;
  uint64_t searchClock = 0;
  std::map<std::pair<uint64_t, uint64_t>, uint8_t> sessionAttributes;  // where xattrs fail
  std::string consolePending;  // bytes of the last line read from CON not yet handed out
  // Standard output when it is a regular file (device, inode): a DOS name may reach that file,
  // and what the console has gathered must be in it before the shell opens, reads or writes it.
  std::optional<std::pair<uint64_t, uint64_t>> outputFile;
  void beforeHostFileWork(uint64_t device, uint64_t inode) {
    if (outputFile && outputFile->first == device && outputFile->second == inode) console->flush();
  }
  uint64_t auxReadOffset = 0;
  QueueTable queues;
  bool consoleTokenRefused = false;
  uint32_t uniqueCounter = 0;
  std::vector<std::string> startMessages;

  // --- service entry: a pending Ctrl-C reaches the break handler here, and the file buffers
  // that the call could see into are settled: all of them, but for a call on the system file
  // systemFile alone only those of other handles on its host file ---
  void serviceEntry(bool consoleCall, int systemFile = -1);
  void settleBuffers(bool consoleCall, int systemFile);
  void deliverBreak();
  // The process ends with this code. While another exit unwinds (the shell's clean-up calling
  // in from a destructor), a throw would end the process at once, files and all: the code is
  // kept instead, the call answers as if nothing had ended, and the first service call after
  // the unwinding throws it.
  void endProcess(int code);
  std::optional<int> pendingExit;
  // One key; Enter once the console's input has ended (console_services.cpp).
  uint8_t nextKey();
  // One more read answered for an input that has ended; past the guard the process ends.
  void answerAfterTheEnd();
  unsigned keysAfterEnd = 0;
  // Handle 0 leads to a file or to a device other than the console: the key and line services
  // read it instead of the console (redirected_input.cpp).
  bool inputRedirected() const;

  // --- drives and names (drives.cpp, names.cpp) ---
  // Drive of a path ("X:" prefix or the current drive); the rest of the path after the prefix.
  // A drive that is not assigned is refused unless anyDrive (the drive an assignment makes).
  int16_t splitDrive(const char* path, uint8_t& drive, std::string& rest, bool anyDrive = false) const;
  // Resolves a path to a directory and final name; 0 or -error.
  int16_t resolve(const char* path, bool allowWildcards, ResolvedName& out);
  int16_t resolveDirectory(uint8_t drive, const std::string& rest, std::vector<std::string>& components,
                           std::string& hostPath);
  std::string hostPathOf(const Drive& drive, const std::vector<std::string>& components) const;
  // The drive's root is still the directory it was, not replaced by a link.
  bool rootUnchanged(const Drive& drive) const;
  // The DOS text of a resolved host path: the drive with the shortest root that holds it (of
  // equal roots the first), then the host names below that root in upper case. One host entry
  // has one text, however a DOS name reached it; nothing when no DOS drive holds the path.
  std::optional<std::string> canonicalText(const std::string& resolvedPath) const;
  bool validDrive(uint8_t drive) const {
    return drive < driveCount && drives[drive].kind != Drive::Kind::unassigned;
  }
  void touchDrive(uint8_t drive);
  int16_t assignDrive(uint8_t drive, const std::string& target);
  // Marks the DOS drives among A to P in the excluded-drive table, so that routing tells them
  // from ZEB drives without selecting them at the disk entry.
  void markDosDrives();

  // --- files (files.cpp, devices.cpp) ---
  int16_t allocateHandle(int systemFile);
  int systemFileOf(uint16_t handle) const;
  int freeHandle() const;
  int freeSystemFile() const;
  // A free handle and a free system file: an open or create can go ahead.
  bool roomForFile() const;
  void release(int systemFile);
  int16_t sharingAllows(uint64_t device, uint64_t inode, uint8_t access, uint8_t sharing) const;
  bool isOpen(uint64_t device, uint64_t inode, bool forWriting) const;
  // Opens the existing file a resolved name found; a handle or -error.
  int16_t openExisting(const ResolvedName& name, uint8_t access, uint8_t sharing, bool truncate);
  // Creates (or, unless exclusive, truncates) the file of a resolved name; a handle or -error.
  int16_t createResolved(const ResolvedName& name, uint16_t attributes, bool exclusive);
  // Makes the new host file of a name no host entry answers to yet; a handle or -error.
  int16_t createNew(const ResolvedName& name, bool exclusive);
  int16_t openDevice(DeviceKind kind, uint8_t access);
  int32_t deviceRead(SystemFile& file, uint8_t* buffer, uint16_t count);
  int32_t deviceWrite(SystemFile& file, const uint8_t* buffer, uint16_t count);
  int openDeviceBacking(DeviceKind kind, bool forWriting);

  // --- attributes (attributes.cpp) ---
  // Of the host file at the place (a path, or an entry of a directory), which info describes.
  uint8_t storedAttributes(const AttributePlace& place, const HostInfo& info);
  void storeAttributes(const AttributePlace& place, uint8_t attributes);
  // The same through the file's own open descriptor (not O_PATH): no path to resolve.
  void storeAttributesOf(const SystemFile& file, uint8_t attributes);
  // 43h (set) through the file's descriptor: read-only as its mode, the rest stored as above.
  void giveAttributes(SystemFile& file, uint8_t attributes);
  // The file (device, inode) was given attributes and this mode: what its open handles know.
  void attributesGiven(uint64_t device, uint64_t inode, mode_t mode);
  uint8_t dosAttributes(const AttributePlace& place, const HostInfo& info);

  // --- files with generated names on drives that cannot hold them (pipe_files.cpp) ---
  // DOS name ("X:\NAME", upper case) -> the host file in pipeDirectory() that stands for it.
  std::map<std::string, std::string> placedElsewhere;
  // The directory of this process under pipeDirectory() that holds them, made for the first
  // and removed with the last.
  ProcessDirectory pipeFiles;
  std::string pipeDirectory() const;
  bool holdPipeFiles();
  // A ZEB drive or a read-only DOS drive: 5Ah puts its files in pipeDirectory().
  bool drivePlacesFilesElsewhere(uint8_t drive) const;
  std::string placedElsewhereKey(const char* path) const;
  // The host file of a DOS name 5Ah placed elsewhere, or null.
  const std::string* fileElsewhere(const char* path) const;
  int16_t openElsewhere(const std::string& hostPath, uint8_t access);
  // Creates the file for a DOS name (-80 when the name is taken); a handle or -error.
  int16_t createElsewhere(const std::string& dosPath, uint16_t attributes);
  int16_t deleteElsewhere(const char* path);
  void removeFilesElsewhere();

  // --- time (dos_time.cpp) ---
  host::FileStamp stampNow();
};

}  // namespace zebsh::platform
