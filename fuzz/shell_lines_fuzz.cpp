// libFuzzer target for the whole shell: the input is what a user types and what the disks do.
// Up to the first NUL byte it is console lines (split at LF, at most 48), up to the second the
// keys the shell reads (answers to questions, COPY CON's text); after it come sector faults and
// the answers to the device-error dialogues they raise. The shell runs in-process on the
// in-memory host with A: a small ZEB disk holding files of two users, B: a second ZEB disk with
// a larger geometry, and C: a DOS drive, and ends as the platform ends it when the input runs
// out (a dialogue left without answers is answered with Abort). Nothing may crash, hang or touch
// memory outside its buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host_files.h"

namespace {

using zebsh::fuzzing::HostFilesHost;
using zebsh::testing::FakeHost;

constexpr std::size_t maximumLines = 48;
constexpr int keysAfterTheEnd = 100;

// The platform ends the shell when its console input ends: at a line read, and after a hundred
// key reads past the end (no key can come). The in-memory host answers "exit" and Abort instead,
// which a command that asks until it gets a good answer (TIME, a yes/no question) would take for
// ever. Reads of a redirected standard input take the file's bytes instead.
class TypedInputHost : public HostFilesHost {
 public:
  void bufferedInput(uint8_t* buffer) override {
    if (!inputRedirected() && lines.empty()) terminate(0);
    HostFilesHost::bufferedInput(buffer);
  }
  // Only the device-error dialogue reads its key with echo: it takes the drawn answers.
  uint8_t readKeyEcho() override {
    const char answer = answers.empty() ? 'A' : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return static_cast<uint8_t>(answer);
  }
  uint8_t readKeyNoBreak() override { return counted(HostFilesHost::readKeyNoBreak()); }
  uint8_t readKeyWithBreak() override { return counted(HostFilesHost::readKeyWithBreak()); }

  std::string answers;

 private:
  // Only the console's keys run out: a redirected input past its end answers Ctrl-Z without a
  // limit, as on the platform, where a command that read on would hang as well.
  uint8_t counted(uint8_t key) {
    if (keysRanOut && ++keysPastTheEnd_ > keysAfterTheEnd) terminate(0);
    return key;
  }
  int keysPastTheEnd_ = 0;
};

// A directory entry: user, 11-character name, record count and the one-byte block map.
std::vector<uint8_t> fileEntry(uint8_t user, const char* name, uint8_t records, std::vector<uint8_t> blocks) {
  std::vector<uint8_t> entry(32, 0);
  entry[0] = user;
  for (int i = 0; i < 11; ++i) entry[1 + i] = static_cast<uint8_t>(name[i]);
  entry[15] = records;
  for (std::size_t i = 0; i < blocks.size() && i < 16; ++i) entry[16 + i] = blocks[i];
  return entry;
}

// The faults and answers section: a count (1 to 4), three bytes per fault, then the answers.
// A fault's first byte picks the drive (bit 0: A or B), read or write (bit 1), how many attempts
// fail (bits 2-3: 1, 2, 3 or every one) and the status (bits 4-6); the next two pick a sector of
// the first four tracks after the reserved ones (where the directory and the first files lie).
// Each answer byte is one of Abort, Retry, Ignore and Fail, which the dialogue takes when it
// offers it and else asks again.
void drawFaults(const std::string& section, TypedInputHost& host) {
  static constexpr uint16_t statuses[] = {0x1001, 0x8001, 0x4001, 0x0401, 0x0301, 0x0101, 0x0002, 0x0003};
  static constexpr int attempts[] = {1, 2, 3, -1};
  if (section.empty()) return;
  const std::size_t count = 1 + static_cast<uint8_t>(section[0]) % 4;
  std::size_t at = 1;
  for (std::size_t i = 0; i < count && at + 3 <= section.size(); ++i, at += 3) {
    const auto kind = static_cast<uint8_t>(section[at]);
    const uint16_t drive = kind & 1;
    const auto geometry = drive == 0 ? zebsh::testing::sssd8Format() : zebsh::testing::dd5Format();
    zebsh::testing::SectorFault fault;
    fault.track = static_cast<uint16_t>(geometry.reservedTracks + static_cast<uint8_t>(section[at + 1]) % 4);
    fault.sector = static_cast<uint16_t>(static_cast<uint8_t>(section[at + 2]) % geometry.sectorsPerTrack);
    fault.onWrite = (kind & 2) != 0;
    fault.attempts = attempts[(kind >> 2) & 3];
    fault.status = statuses[(kind >> 4) & 7];
    host.addFault(drive, fault);
  }
  for (; at < section.size(); ++at) host.answers += "ARIF"[static_cast<uint8_t>(section[at]) % 4];
}

void prepareDisks(FakeHost& host) {
  const auto small = zebsh::testing::sssd8Format();
  host.addZebDrive(0, small, "FUZZDISK");
  // Entries 1 and 2 (entry 3 of each record holds the stamps): a text of two blocks for user 0,
  // a short one for user 3.
  host.putEntry(0, 1, fileEntry(0, "README  TXT", 16, {2, 3}));
  host.putEntry(0, 2, fileEntry(3, "OTHER   BAT", 1, {4}));
  std::vector<uint8_t> text(small.blockSize, 'x');
  for (std::size_t i = 63; i < text.size(); i += 64) text[i] = '\n';
  host.putBlock(0, 2, text);
  text.back() = 0x1A;
  host.putBlock(0, 3, text);
  const std::string batch = "echo hello\r\ndir a:\r\n";
  std::vector<uint8_t> batchBlock(small.blockSize, 0x1A);
  std::copy(batch.begin(), batch.end(), batchBlock.begin());
  host.putBlock(0, 4, batchBlock);
  host.addZebDrive(1, zebsh::testing::dd5Format(), "", false);
  host.addDosDrive(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string typed = input.substr(0, split);
  TypedInputHost host;
  prepareDisks(host);
  for (std::size_t start = 0; start <= typed.size() && host.lines.size() < maximumLines;) {
    const std::size_t end = typed.find('\n', start);
    host.lines.push_back(typed.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (split != std::string::npos) {
    const std::size_t faults = input.find('\0', split + 1);
    host.keys = input.substr(split + 1, faults - split - 1);
    if (faults != std::string::npos) drawFaults(input.substr(faults + 1), host);
  }
  zebsh::testing::runShell(host, "");
  return 0;
}
