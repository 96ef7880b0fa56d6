#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/zeb/disk_image.h"
#include "platform/zeb/image_file.h"
#include "platform/zeb/sector_layout.h"

namespace zebsh::platform {

namespace {

constexpr uint8_t labelUser = 0x20;
constexpr uint8_t stampUser = 0x21;
constexpr std::size_t entryBytes = 32;
constexpr std::size_t recordBytes = 128;
constexpr std::size_t stampEntryInRecord = 0x60;  // the fourth entry of every record
// Label mode byte: bit 0 the label exists, bit 4 files carry time stamps.
constexpr uint8_t labelExists = 0x01;
constexpr uint8_t labelStamps = 0x10;

uint8_t bcd(int value) { return static_cast<uint8_t>(value / 10 * 16 + value % 10); }

// Label characters: printable, upper-cased, none of those DOS refuses in a name.
bool labelCharacter(char c) { return c > ' ' && c < 0x7F && !std::strchr("*?/\\|.,;:+=<>[]\"", c); }

// The 11 name bytes of a label: "NAME.EXT" fills name and type; a text without a point runs on
// from the name into the type. Empty when the label cannot be stored.
std::string labelName(const std::string& label) {
  const std::size_t point = label.find('.');
  const bool split = point != std::string::npos;
  std::string name = label.substr(0, point);
  std::string type = split ? label.substr(point + 1) : std::string();
  if (name.empty() || (split ? name.size() > 8 || type.size() > 3 : name.size() > 11)) return {};
  for (std::string* part : {&name, &type})
    for (char& c : *part) {
      if (!labelCharacter(c)) return {};
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  if (split) name.resize(8, ' ');
  return (name + type).append(11 - name.size() - type.size(), ' ');
}

void putStamp(uint8_t* at, const ZebStamp& stamp) {
  at[0] = static_cast<uint8_t>(stamp.day & 0xFF);
  at[1] = static_cast<uint8_t>(stamp.day >> 8);
  at[2] = stamp.hourBcd;
  at[3] = stamp.minuteBcd;
}

// The directory as other ZEB formatters lay it out: free entries and stamp slots all E5h; a label
// in the first entry with its own create and update stamps; a stamp entry 21h at the fourth place
// of every 128-byte record.
std::vector<uint8_t> freshDirectory(const ZebGeometry& geometry, const std::string& name, bool stamps,
                                    const ZebStamp& labelStamp) {
  std::vector<uint8_t> directory(std::size_t{geometry.directoryBlocks()} * geometry.blockSize, formattedByte);
  if (stamps)
    for (std::size_t record = 0; record < directory.size(); record += recordBytes)
      directory[record + stampEntryInRecord] = stampUser;
  if (!name.empty()) {
    uint8_t* label = directory.data();
    std::memset(label, 0, entryBytes);
    label[0] = labelUser;
    std::memcpy(label + 1, name.data(), 11);
    label[12] = stamps ? labelExists | labelStamps : labelExists;
    putStamp(label + 24, labelStamp);  // created
    putStamp(label + 28, labelStamp);  // updated
  }
  return directory;
}

}  // namespace

ZebStamp zebStampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  using namespace std::chrono;
  const year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                            day{static_cast<unsigned>(local.tm_mday)}};
  const auto days = (sys_days{date} - sys_days{year{1978} / January / 1}).count() + 1;
  return ZebStamp{static_cast<uint16_t>(days), bcd(local.tm_hour), bcd(local.tm_min)};
}

std::string makeImage(const std::string& path, const ZebGeometry& geometry, const std::string& label,
                      bool noStamps, ZebStamp labelStamp) {
  if (const std::string problem = geometry.validate(); !problem.empty()) return "bad geometry: " + problem;
  const std::string name = label.empty() ? std::string() : labelName(label);
  if (!label.empty() && name.empty())
    return "bad label \"" + label +
           "\": up to 8 characters, a point and 3 (or 11 without a point), no blanks or *?/\\|.,;:+=<>[]\"";
  std::string error;
  ImageFile file = ImageFile::createNew(path, error);
  if (!file.isOpen()) {
    if (pathIdentity(path)) return path + " already exists: not overwritten";
    return "cannot create " + path + ": " + error;
  }

  const std::vector<uint8_t> directory = freshDirectory(geometry, name, !noStamps, labelStamp);
  const std::vector<uint8_t> skew = geometry.skewTable();
  const uint32_t sectorsPerBlock = geometry.sectorsPerBlock();
  // The whole medium, as a formatter leaves a disk: the image's size then names its format.
  bool ok = file.fill(0, geometry.offset + geometry.geometryBytes(), formattedByte);
  for (uint32_t block = 0; ok && block < geometry.directoryBlocks(); ++block) {
    const uint32_t index = block * sectorsPerBlock;
    const auto track = static_cast<uint16_t>(geometry.reservedTracks + index / geometry.sectorsPerTrack);
    const auto sector = static_cast<uint16_t>(index % geometry.sectorsPerTrack);
    const uint8_t* bytes = directory.data() + std::size_t{block} * geometry.blockSize;
    for (const SectorRun& run : planTransfer(geometry, skew, track, sector, sectorsPerBlock))
      ok = ok && file.writeAt(run.fileOffset, bytes + run.bufferOffset, run.bytes);
  }
  file.close();
  if (!ok) {
    removeFile(path);
    return "cannot write " + path;
  }
  return {};
}

}  // namespace zebsh::platform
