// The DOS service interface as the shell sees it: one operation per service call it relies on.
//
// Every call is a plain C++ virtual; the platform decides how it is served. Results follow the
// DOS convention the shell was written against: a call that would fail with the carry flag set
// returns minus the DOS error number, anything else returns the value the register would hold.
// Strings are NUL-terminated 8-bit texts exactly as the shell holds them in its buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zebsh::host {

// 2Ah / 2Bh
struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t weekday = 0;  // 0 = Sunday; ignored when setting
};

// 2Ch / 2Dh
struct DosTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

// 36h
struct DiskFreeInfo {
  uint16_t sectorsPerCluster = 0xFFFF;  // FFFFh: invalid drive
  uint16_t freeClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
};

// 3800h: the 34-byte country record. Offsets used by the shell:
//   0 word date format (0 month-day-year, 1 day-month-year, 2 year-month-day)
//   2 currency symbol (5 bytes, NUL-terminated)
//   7 thousands separator, 9 decimal separator, 11 date separator, 13 time separator (2 bytes each)
//   15 currency format byte, 16 digits after the decimal point, 17 time format (bit 0: 24-hour clock)
//   18 case-map far address (4 bytes), 22 data-list separator (2 bytes), 24..33 reserved
constexpr std::size_t countryInfoSize = 34;

// 57h time and date words of an open file.
struct FileStamp {
  uint16_t time = 0;
  uint16_t date = 0;
};

// 25h (23h): the break entry. The platform calls it at the point where it notices Ctrl-Break or
// Ctrl-C while serving the shell (console input and output, and every call while extended break
// checking is on). Returning true is the carry-set return, which asks the host to end the
// process that was running; the shell's own handler never returns when the shell itself was
// interrupted (it leaves through its recovery point).
using BreakHandler = bool (*)();

// What a DOS search (4Eh/4Fh) writes into the 43-byte record at the transfer address.
// Bytes 0..20 are the host's own search state; 21 attribute, 22 time, 24 date, 26 size (32 bits),
// 30 name as NAME.EXT with a NUL.
constexpr std::size_t searchRecordSize = 43;

class DosServices {
 public:
  virtual ~DosServices() = default;

  // 01h, 07h, 08h: one key. 01h echoes it; 08h (and 01h) check Ctrl-Break, 07h does not.
  virtual uint8_t readKeyEcho() = 0;
  virtual uint8_t readKeyNoBreak() = 0;
  virtual uint8_t readKeyWithBreak() = 0;
  // 0Ah: buffered input. buffer[0] is the capacity (including the CR), buffer[1] receives the
  // count, the text follows and ends with CR. The byte after the previous text may hold a CR that
  // offers the previous line as a template.
  virtual void bufferedInput(uint8_t* buffer) = 0;
  // 0Bh: nonzero when a key is waiting.
  virtual uint8_t keyWaiting() = 0;
  // The process's own standard input (the console, not a redirection) has ended: no key or
  // line can come any more.
  virtual bool consoleInputEnded() = 0;

  // 0Eh: make the drive (0 = A) current; returns the number of drives. 19h: current drive.
  virtual uint8_t selectDisk(uint8_t drive) = 0;
  virtual uint8_t currentDisk() = 0;

  // 1Ah: the transfer address used by 4Eh/4Fh.
  virtual void setTransferAddress(uint8_t* record) = 0;
  // 25h with AL = 23h.
  virtual void setBreakHandler(BreakHandler handler) = 0;

  // 2Ah/2Ch read the clock; 2Bh/2Dh set it and return 0 (accepted) or FFh (refused).
  virtual DosDate getDate() = 0;
  virtual DosTime getTime() = 0;
  virtual uint8_t setDate(const DosDate& date) = 0;
  virtual uint8_t setTime(const DosTime& time) = 0;

  // 2Eh / 54h
  virtual void setVerify(uint8_t flag) = 0;
  virtual uint8_t getVerify() = 0;

  // 3301h: extended Ctrl-Break checking on (1) or off (0).
  virtual void setBreakChecking(uint8_t state) = 0;

  // 36h: drive 1-based, 0 = current.
  virtual DiskFreeInfo diskFree(uint8_t drive) = 0;

  // 3700h: the switch character.
  virtual uint8_t switchCharacter() = 0;
  // 3800h: fills countryInfoSize bytes.
  virtual void countryInfo(uint8_t* record) = 0;

  // 39h make, 3Ah remove, 3Bh change directory, 41h delete file: 0 or -error.
  virtual int16_t makeDirectory(const char* path) = 0;
  virtual int16_t removeDirectory(const char* path) = 0;
  virtual int16_t changeDirectory(const char* path) = 0;
  virtual int16_t deleteFile(const char* path) = 0;

  // 3Ch create or truncate; 5Ah create a file with a generated name: directory is the caller's
  // path ending in a separator, with room for 13 more bytes; the name is appended to it.
  // Both return a handle or -error.
  virtual int16_t createFile(const char* path, uint16_t attributes) = 0;
  virtual int16_t createUniqueFile(char* directory, uint16_t attributes) = 0;
  // 3Dh: mode = access (0 read, 1 write, 2 both) | sharing (bits 4-6).
  virtual int16_t openFile(const char* path, uint8_t mode) = 0;
  // 3Eh
  virtual int16_t closeFile(uint16_t handle) = 0;
  // 3Fh / 40h: bytes moved or -error. A write of 0 bytes truncates the file at its position.
  virtual int32_t readFile(uint16_t handle, void* buffer, uint16_t count) = 0;
  virtual int32_t writeFile(uint16_t handle, const void* buffer, uint16_t count) = 0;
  // 42h: origin 0 start, 1 current, 2 end; the new 32-bit position, or -error.
  virtual int64_t seekFile(uint16_t handle, uint8_t origin, int32_t offset) = 0;
  // 4400h: the device information word, or -error.
  virtual int32_t deviceInfo(uint16_t handle) = 0;
  // 43h: set = 0 returns the attributes, set = 1 sets them and returns 0; or -error.
  virtual int16_t fileAttributes(const char* path, uint8_t set, uint16_t attributes) = 0;
  // 3Eh followed by 43h (set) on the file the handle led to, the attributes given through the
  // handle: its name is not looked up again. The close's 0 or -error; attributes the file cannot
  // take are refused as 43h refuses them, silently.
  virtual int16_t closeFileWithAttributes(uint16_t handle, uint16_t attributes) = 0;
  // 46h: make target a duplicate of handle; 0 or -error.
  virtual int16_t forceDuplicate(uint16_t handle, uint16_t target) = 0;
  // 47h: drive 1-based, 0 = current; fills 64 bytes, no drive and no leading separator.
  virtual int16_t currentDirectory(uint8_t drive, char* buffer) = 0;
  // 4Ah: resize the program's memory block to the given paragraphs; 0 or -error (8: not enough).
  virtual int16_t resizeMemory(uint16_t paragraphs) = 0;
  // 4Ch: ends the process; it does not return, but for one case: called while another exit
  // unwinds (clean-up in a destructor), where leaving by an exception would end the process at
  // once, the host keeps the code for the end of the unwinding and returns, so the first exit
  // goes on.
  virtual void terminate(uint8_t code) = 0;
  // 4Dh: return code of the last child (code in the low byte, type in the high byte).
  virtual uint16_t lastReturnCode() = 0;
  // 4Eh / 4Fh: fill the record at the transfer address; 0 or -error.
  virtual int16_t findFirst(const char* pattern, uint16_t attributes) = 0;
  virtual int16_t findNext() = 0;
  // 51h: segment of the current program.
  virtual uint16_t currentProcess() = 0;
  // 56h
  virtual int16_t renameFile(const char* oldPath, const char* newPath) = 0;
  // 57h: set = 0 reads into stamp; set = 1 sets from stamp; 0 or -error.
  virtual int16_t fileDateTime(uint16_t handle, uint8_t set, FileStamp& stamp) = 0;
  // 60h: the canonical name of a path ("C:\DIR\NAME.EXT", upper case, drive assignments and
  // "." / ".." resolved), so that two spellings of one file compare equal: an existing file or
  // directory is named after the host entry it reaches, whichever drive or link reached it; a
  // new name after its directory. output holds 128 bytes. 0 or -error (3 for a path that cannot
  // be resolved, 15 for an invalid drive).
  virtual int16_t trueName(const char* path, char* output) = 0;
  // 4451h: host release (AX AND FDFFh), or 0 when the call fails.
  virtual uint16_t hostRelease() = 0;

  // The process's handle table (far pointer at offset 34h of the program segment prefix):
  // store value into the entry of handle and return the old byte. FFh means no file; 1 is the
  // console. The shell reads an entry by swapping in FFh and putting the old value straight back.
  virtual uint8_t swapHandleEntry(uint8_t handle, uint8_t value) = 0;

  // The program's segment prefix segment, the environment block it names (offset 2Ch) and the
  // size of that block from the memory-control block in front of it, in paragraphs.
  virtual uint16_t programSegment() = 0;
  virtual uint8_t* environmentBlock() = 0;
  virtual uint16_t environmentParagraphs() = 0;
};

}  // namespace zebsh::host
