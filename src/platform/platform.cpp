// Building the platform from its configuration, and the services of identity, clock, memory and
// process that need no drive.
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "host/host.h"
#include "platform/dos/directory_looks.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/host_directory.h"
#include "platform/platform_impl.h"

namespace zebsh::platform {
namespace {

constexpr int systemFileCount = 40;
// Index into files of the one entry that handles 0, 1 and 2 share.
constexpr int consoleSystemFile = 1;
// A000h - 1000h = 9000h paragraphs, or 576 KiB: the most the program's block can ever hold.
constexpr uint16_t initialProgramParagraphs = memoryTopSegment - programSegmentNumber;

void setUpDosDrive(Drive& drive, const DosDriveSpec& spec) {
  const auto root = realPath(spec.hostDirectory);
  if (!root) return;  // missing: stays unassigned
  if (const auto info = hostInfo(*root); !info || !info->directory) return;
  drive.kind = Drive::Kind::dos;
  drive.root = *root;
  drive.label = spec.label;
  drive.readOnly = spec.readOnly;
}

}  // namespace

Platform::Impl::Impl(PlatformConfig cfg, std::unique_ptr<Console> con, std::unique_ptr<Clock> clk)
    : config(std::move(cfg)),
      console(std::move(con)),
      clock(std::move(clk)),
      queues(config.queueDirectory, config.queueDirectoryPrivate) {
  for (int i = 0; i < driveCount; ++i) drives[i].servedBy = static_cast<uint8_t>(i);
  for (const auto& spec : config.dosDrives) {
    const int index = (spec.letter | 0x20) - 'a';
    if (index >= 0 && index < driveCount) setUpDosDrive(drives[index], spec);
  }
  for (const auto& spec : config.zebDrives) {
    const int index = (spec.letter | 0x20) - 'a';
    if (index < 0 || index >= driveCount) continue;
    drives[index].kind = Drive::Kind::zeb;
    drives[index].image = std::make_shared<ZebDiskImage>(spec.options);
    if (auto message = drives[index].image->mount(); !message.empty())
      startMessages.push_back(std::move(message));
  }
  configuredDrives = drives;
  // The current drive is the one asked for when it is there, else the first drive there is.
  const int current = (config.currentDrive | 0x20) - 'a';
  currentDrive = static_cast<uint8_t>(current >= 0 && current < driveCount ? current : 2);
  for (uint8_t d = 0; d < driveCount && !validDrive(currentDrive); ++d) {
    if (validDrive(d)) currentDrive = d;
  }
  verify = config.verify ? 1 : 0;
  if (struct stat output{}; fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode)) {
    outputFile = {static_cast<uint64_t>(output.st_dev), static_cast<uint64_t>(output.st_ino)};
  }
  files.resize(systemFileCount);
  if (!queues.problem().empty()) startMessages.push_back(queues.problem());
  // Pipe files of processes of this host directory that were killed (or, on a process's own,
  // the own host directories of killed processes): only a start can see them.
  clearAbandonedDirectories(pipeDirectory());
  queues.provide("MXdisk", true);
}

// Files still open at the end are released before the files placed elsewhere are unlinked. Setting
// the count to 1 makes the single release the last one, however many handles shared the entry.
Platform::Impl::~Impl() {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].fd.valid()) {
      files[i].references = 1;
      release(static_cast<int>(i));
    }
  }
  removeFilesElsewhere();
}

// Lays out the memory that the shell reads directly. The drives must already be set up, since the
// drive table is filled from validDrive; that is why Impl's constructor does that work first.
Platform::Platform(PlatformConfig config, std::unique_ptr<Console> console, std::unique_ptr<Clock> clock)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(console), std::move(clock))) {
  Impl& p = *impl_;
  // System data: the disk entry's far address (any nonzero value: the call goes to diskEntry)
  // and the edition word.
  uint8_t* system = p.memory.at(systemDataSegmentNumber);
  host::pokeWord(system + host::sysDiskEntryOffset, 0x0000);
  host::pokeWord(system + host::sysDiskEntryOffset + 2, 0xF000);
  host::pokeWord(system + host::sysEditionOffset, p.config.edition);

  // The process descriptor: the drive table says which drives are assigned.
  uint8_t* descriptor = p.memory.at(processDescriptorSegment);
  for (int d = 0; d < driveCount; ++d) {
    // One word per drive, 1 when assigned: drive C is the word 4 bytes into the table.
    host::pokeWord(descriptor + host::pdDriveTableOffset + 2 * d,
                   p.validDrive(static_cast<uint8_t>(d)) ? 1 : 0);
  }

  // The excluded-drive record: every DOS drive is marked in its table.
  host::pokeWord(descriptor + host::pdExcludedDrivesOffset, excludedDrivesSegment);
  uint8_t* excluded = p.memory.at(excludedDrivesSegment);
  // A far pointer, offset word first and then segment: 0E00:0010.
  host::pokeWord(excluded + 4, excludedTableOffset);
  host::pokeWord(excluded + 6, excludedDrivesSegment);
  p.markDosDrives();

  // Program segment prefix: handle table (0, 1, 2 the console; 3 AUX and 4 PRN as in DOS).
  uint8_t* psp = p.memory.at(programSegmentNumber);
  // CD 20 is the instruction INT 20h, with which a DOS program segment prefix begins.
  psp[0] = 0xCD;
  psp[1] = 0x20;
  // FFh marks a handle as unused; the five standard handles are then filled in over it.
  std::memset(psp + pspHandleTable, 0xFF, handleTableSize);
  psp[pspHandleTable + 0] = psp[pspHandleTable + 1] = psp[pspHandleTable + 2] = consoleSystemFile;
  psp[pspHandleTable + 3] = 0;
  psp[pspHandleTable + 4] = 2;
  p.files[consoleSystemFile].device = DeviceKind::console;
  // The count must match the number of table entries that name the file: three here, for handles
  // 0, 1 and 2.
  p.files[consoleSystemFile].references = 3;
  p.files[0].device = DeviceKind::auxiliary;
  p.files[0].references = 1;
  p.files[0].access = 2;
  p.files[2].device = DeviceKind::printer;
  p.files[2].references = 1;
  // Access codes are 0 read, 1 write and 2 both, so the printer can only be written.
  p.files[2].access = 1;
  p.files[consoleSystemFile].access = 2;
  host::pokeWord(psp + pspHandleCount, handleTableSize);
  // Points back into this same prefix, at 1000:0018, where the table lies.
  host::pokeWord(psp + pspHandleTablePointer, pspHandleTable);
  host::pokeWord(psp + pspHandleTablePointer + 2, programSegmentNumber);
  host::pokeWord(psp + pspEnvironment, environmentSegment);

  // The shell's memory block, as DOS hands a program all free memory.
  p.programParagraphs = initialProgramParagraphs;
  uint8_t* programControl = p.memory.at(programControlSegment);
  // 'Z' marks the last block of the DOS memory chain and 'M' one that others follow. The control
  // block fills the paragraph just below the memory it describes, and its size field does not
  // count itself.
  programControl[0] = 'Z';
  host::pokeWord(programControl + 1, programSegmentNumber);
  host::pokeWord(programControl + 3, p.programParagraphs);
  host::pokeWord(psp + pspMemoryTop, memoryTopSegment);

  // Environment block and its memory-control block.
  const uint16_t bytes =
      std::min<uint16_t>(std::max<uint16_t>(p.config.environmentBytes, 16), largestEnvironment);
  // Rounds up to whole paragraphs: 100 bytes give 115 / 16 = 7 paragraphs, or 112 bytes.
  const auto paragraphs = static_cast<uint16_t>((bytes + 15) / 16);
  uint8_t* control = p.memory.at(environmentControlSegment);
  // 'X' is neither of the two valid marks, so a reader that checks the mark sees a damaged block.
  control[0] = p.config.brokenEnvironmentBlock ? 'X' : 'M';
  host::pokeWord(control + 1, programSegmentNumber);
  host::pokeWord(control + 3, paragraphs);
  std::vector<std::string> entries = p.config.environment;
  if (entries.empty() && p.config.defaultEnvironment) entries.push_back("VER=6.0");
  uint8_t* env = p.memory.at(environmentSegment);
  std::size_t at = 0;
  const std::size_t capacity = static_cast<std::size_t>(paragraphs) * 16;
  for (const auto& entry : entries) {
    // The 2 covers the entry's own zero and the one that closes the block. With 16 bytes,
    // "VER=6.0" needs 9 and moves at to 8; a second entry of 7 characters would need 17 and ends
    // the loop, along with all entries after it.
    if (at + entry.size() + 2 > capacity) break;  // what does not fit is left out
    std::memcpy(env + at, entry.c_str(), entry.size() + 1);
    at += entry.size() + 1;
  }
  // An empty string ends the list; the check above always leaves room for this byte.
  env[at] = 0;
}

// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
Platform::~Platform() = default;

Console& Platform::console() { return *impl_->console; }
Clock& Platform::clock() { return *impl_->clock; }
const std::vector<std::string>& Platform::startMessages() const { return impl_->startMessages; }

// The name must match exactly, in lower case; an unknown one returns false and leaves config
// untouched. dateFormat takes the DOS codes: 0 month first, 1 day first, 2 year first.
bool applyCountry(PlatformConfig& config, const std::string& name) {
  if (name == "dk") {
    config.dateFormat = 1;
    config.dateSeparator = '-';
    config.timeSeparator = '.';
    config.clock24 = true;
    config.thousandsSeparator = '.';
    config.decimalSeparator = ',';
    config.dataListSeparator = ';';
    config.currencySymbol = "kr";
  } else if (name == "us") {
    config.dateFormat = 0;
    config.dateSeparator = '-';
    config.timeSeparator = ':';
    config.clock24 = false;
    config.thousandsSeparator = ',';
    config.decimalSeparator = '.';
    config.dataListSeparator = ',';
    config.currencySymbol = "$";
  } else if (name == "iso") {
    config.dateFormat = 2;
    config.dateSeparator = '-';
    config.timeSeparator = ':';
    config.clock24 = true;
    config.thousandsSeparator = ' ';
    config.decimalSeparator = ',';
    config.dataListSeparator = ';';
    config.currencySymbol = "EUR";
  } else {
    return false;
  }
  return true;
}

// --- service entry and break ---

void Platform::Impl::deliverBreak() {
  // The handler of a shell that was itself interrupted leaves through its recovery point and
  // does not return; returning with carry set asks to end the running program, which is the
  // shell: the process ends as a Ctrl-C termination does.
  // While an exit unwinds no handler may run: its own exit would be a second one.
  if (std::uncaught_exceptions() > 0) return;
  if (breakHandler != nullptr && breakHandler()) endProcess(0);
}

void Platform::Impl::endProcess(int code) {
  if (std::uncaught_exceptions() == 0) throw ProcessExit{code};
  if (!pendingExit) pendingExit = code;
}

void Platform::Impl::serviceEntry(bool consoleCall, int systemFile) {
  dropDirectoryLook();
  if (!fileBuffers.empty()) settleBuffers(consoleCall, systemFile);
  if (std::uncaught_exceptions() > 0) return;  // a Ctrl-C stays pending until the unwinding ends
  if (pendingExit) throw ProcessExit{*pendingExit};
  if ((consoleCall || breakChecking) && console->takeBreak()) deliverBreak();
}

void Platform::setBreakHandler(host::BreakHandler handler) { impl_->breakHandler = handler; }
void Platform::setBreakChecking(uint8_t state) { impl_->breakChecking = state != 0; }

// --- identity ---

uint8_t Platform::switchCharacter() {
  impl_->serviceEntry(false);
  return static_cast<uint8_t>(impl_->config.switchChar);
}

void Platform::countryInfo(uint8_t* record) {
  impl_->serviceEntry(false);
  const PlatformConfig& c = impl_->config;
  // Clearing the record first also supplies the zero after each separator and after the currency
  // symbol, which are stored as short strings.
  std::memset(record, 0, host::countryInfoSize);
  host::pokeWord(record, c.dateFormat);
  // At most four characters go into bytes 2 to 5; byte 6 stays zero, so a longer symbol is cut but
  // still terminated.
  std::strncpy(reinterpret_cast<char*>(record + 2), c.currencySymbol.c_str(), 4);
  record[7] = static_cast<uint8_t>(c.thousandsSeparator);
  record[9] = static_cast<uint8_t>(c.decimalSeparator);
  record[11] = static_cast<uint8_t>(c.dateSeparator);
  record[13] = static_cast<uint8_t>(c.timeSeparator);
  record[15] = 0;
  record[16] = 2;
  record[17] = c.clock24 ? 1 : 0;
  record[22] = static_cast<uint8_t>(c.dataListSeparator);
}

uint16_t Platform::hostRelease() {
  impl_->serviceEntry(false);
  return static_cast<uint16_t>(impl_->config.release & 0xFDFF);
}

void Platform::setVerify(uint8_t flag) {
  impl_->serviceEntry(false);
  // Any nonzero flag is stored as 1, so getVerify returns just 0 or 1.
  impl_->verify = flag ? 1 : 0;
}

uint8_t Platform::getVerify() {
  impl_->serviceEntry(false);
  return impl_->verify;
}

// --- clock ---

host::DosDate Platform::getDate() {
  impl_->serviceEntry(false);
  const LocalTime t = impl_->clock->now();
  return {t.year, t.month, t.day, t.weekday};
}

host::DosTime Platform::getTime() {
  impl_->serviceEntry(false);
  // A single reading supplies all the fields, so they belong to the same moment.
  const LocalTime t = impl_->clock->now();
  return {t.hour, t.minute, t.second, t.hundredths};
}

uint8_t Platform::setDate(const host::DosDate& date) {
  impl_->serviceEntry(false);
  // DOS reports success as 0 and a refused value as FFh.
  return impl_->clock->setDate(date.year, date.month, date.day) ? 0 : 0xFF;
}

uint8_t Platform::setTime(const host::DosTime& time) {
  impl_->serviceEntry(false);
  return impl_->clock->setTime(time.hour, time.minute, time.second, time.hundredths) ? 0 : 0xFF;
}

// --- memory and process ---

int16_t Platform::resizeMemory(uint16_t paragraphs) {
  impl_->serviceEntry(false);
  Impl& p = *impl_;
  // Both refusals come before any change, so a failed call leaves the block as it was. Growth is
  // measured against the present size; shrinking passes both tests.
  if (paragraphs > initialProgramParagraphs) return fail(errorInsufficientMemory);
  if (paragraphs > p.programParagraphs && p.config.memoryGrowthFails) return fail(errorInsufficientMemory);
  p.programParagraphs = paragraphs;
  // The size is held in three places, which must change together: programParagraphs, the control
  // block and the top-of-memory word. For 2000h paragraphs that word becomes 3000h, and at the
  // limit A000h.
  host::pokeWord(p.memory.at(programControlSegment) + 3, paragraphs);
  host::pokeWord(p.memory.at(programSegmentNumber) + pspMemoryTop,
                 static_cast<uint16_t>(programSegmentNumber + paragraphs));
  return 0;
}

void Platform::terminate(uint8_t code) { impl_->endProcess(code); }

uint16_t Platform::lastReturnCode() {
  impl_->serviceEntry(false);
  return impl_->config.lastReturnCode;
}

uint16_t Platform::currentProcess() {
  impl_->serviceEntry(false);
  return programSegmentNumber;
}

uint16_t Platform::programSegment() { return programSegmentNumber; }
uint8_t* Platform::environmentBlock() { return impl_->memory.at(environmentSegment); }
uint16_t Platform::environmentParagraphs() {
  // Read from the control block in memory rather than from config, so a change made there is seen.
  return host::peekWord(impl_->memory.at(environmentControlSegment) + 3);
}

// Changes the table entry alone: the reference counts in files stay as they are, so a caller that
// redirects a handle must put the old value back or account for it. A handle past the table gives
// FFh, the value an unused entry holds.
uint8_t Platform::swapHandleEntry(uint8_t handle, uint8_t value) {
  if (handle >= handleTableSize) return 0xFF;
  uint8_t& entry = impl_->memory.at(programSegmentNumber)[pspHandleTable + handle];
  const uint8_t old = entry;
  entry = value;
  return old;
}

}  // namespace zebsh::platform
