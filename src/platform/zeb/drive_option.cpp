/*
 * Turns the text of a drive option, or of an image format, into checked settings, and prints the
 * help that describes them. Both parsers split the text at commas and hand the items to
 * applySettings, which takes the format first, lays the other settings over it and validates the
 * result last. Work goes into a local ZebDriveOptions, and the caller's objects are assigned only
 * on success. An empty string means success throughout; anything else is the message to show. No
 * image file is opened here.
 */
#include "platform/zeb/drive_option.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace zebsh::platform {

namespace {

// The parts are views into the caller's text, which must outlive them. There is always at least
// one part, so items[0] exists even for empty text, and neighbouring separators give empty parts:
// "a,,b" yields "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // On the last part end is npos, and substr cuts the oversized length down to the rest of the
    // text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A whole number in the given base, nothing else around it, at most limit.
std::optional<uint64_t> number(std::string_view text, uint64_t limit, int base = 10) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // from_chars takes no blanks, plus sign or 0x prefix, and reports an error on 64-bit overflow.
  // Comparing stop with end refuses trailing characters, so "12x" is no number.
  if (text.empty() || error != std::errc() || stop != end || value > limit) return std::nullopt;
  return value;
}

std::string badValue(std::string_view key, std::string_view value) {
  return "bad value for " + std::string(key) + ": \"" + std::string(value) + "\"";
}

// TRACK:SECTOR:STATUS[:r|w|rw][:ATTEMPTS]
std::string parseFault(std::string_view text, SectorFault& fault) {
  // The fault may be left half filled when this fails; applySettings then returns the message and
  // drops it.
  const std::vector<std::string_view> parts = split(text, ':');
  std::string syntax =
      "fault=TRACK:SECTOR:STATUS[:r|w|rw][:ATTEMPTS] expected, not \"" + std::string(text) + "\"";
  if (parts.size() < 3 || parts.size() > 5) return syntax;
  const auto track = number(parts[0], UINT16_MAX);
  const auto sector = number(parts[1], UINT16_MAX);
  std::string_view status = parts[2];
  // One trailing h is allowed, so "80h" and "80" both give 0x80. A lone "h" becomes empty, which
  // number() refuses.
  if (!status.empty() && (status.back() == 'h' || status.back() == 'H')) status.remove_suffix(1);
  const auto bios = number(status, 0xFF, 16);
  if (!track || !sector || !bios || *bios == 0) return syntax;
  fault.track = static_cast<uint16_t>(*track);
  fault.sector = static_cast<uint16_t>(*sector);
  fault.status = static_cast<uint8_t>(*bios);
  // The two optional parts are told apart by content, with next marking the first part not yet
  // used. In "3:5:10:2" the 2 is no direction, so it is read as the attempts and the fault stays
  // on reads.
  std::size_t next = 3;
  if (next < parts.size() && (parts[next] == "r" || parts[next] == "w" || parts[next] == "rw")) {
    fault.onWrite = parts[next] == "w";
    fault.bothWays = parts[next] == "rw";
    ++next;
  }
  if (next < parts.size()) {
    const auto attempts = number(parts[next], 1000000);
    if (!attempts || *attempts == 0) return syntax;
    fault.attempts = static_cast<int>(*attempts);
    ++next;
  }
  // A part left over means wrong order or an unknown word: "3:5:10:2:w" stops with next at 4 of 5
  // parts and is refused.
  return next == parts.size() ? std::string() : syntax;
}

// The 16-bit geometry field an option names, or none.
uint16_t* wordField(ZebGeometry& g, std::string_view key) {
  // The pointer leads into g itself, so the caller writes through it. offset is absent because it
  // is 64 bits wide; applySettings handles it separately.
  if (key == "sector") return &g.sectorSize;
  if (key == "spt") return &g.sectorsPerTrack;
  if (key == "tracks") return &g.tracks;
  if (key == "reserved") return &g.reservedTracks;
  if (key == "block") return &g.blockSize;
  if (key == "entries") return &g.directoryEntries;
  if (key == "skew") return &g.skew;
  return nullptr;
}

// The format named among the items, wherever it stands, as the base the other settings change.
std::string takeFormat(const std::vector<std::string_view>& items, ZebDriveOptions& parsed) {
  bool formatGiven = false;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i] != "format" && !items[i].starts_with("format=")) continue;
    // "format=" is 7 characters. A bare "format" has only 6, and substr(7) would throw; the min
    // yields an empty name instead, which is reported as unknown.
    const std::string name(items[i].substr(std::min<std::size_t>(items[i].size(), 7)));
    const ZebGeometry* format = findFormat(name);
    if (!format) return "unknown format \"" + name + "\" (zebsh --formats lists them)";
    if (formatGiven) return "more than one format given";
    // This replaces the whole geometry, offset included, so it must run before any single setting
    // is applied.
    parsed.geometry = *format;
    formatGiven = true;
  }
  parsed.geometryGiven = formatGiven;
  return {};
}

// The settings after the image (items[0]); driveSettings admits those that concern a mounted
// drive rather than the medium (ro, force, fault=).
std::string applySettings(const std::vector<std::string_view>& items, bool driveSettings,
                          ZebDriveOptions& parsed) {
  // Formats go first so that "spt=9,format=hd-4m" still ends with 9 sectors per track.
  if (std::string problem = takeFormat(items, parsed); !problem.empty()) return problem;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::string_view item = items[i];
    const std::size_t equals = item.find('=');
    const std::string_view key = item.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    if (key == "format") continue;
    if (driveSettings && item == "ro") {
      parsed.readOnly = true;
    } else if (driveSettings && item == "force") {
      parsed.force = true;
    } else if (driveSettings && key == "fault" && equals != std::string_view::npos) {
      SectorFault fault;
      if (std::string problem = parseFault(value, fault); !problem.empty()) return problem;
      parsed.faults.push_back(fault);
    } else if (equals != std::string_view::npos && (key == "offset" || wordField(parsed.geometry, key))) {
      // The limit keeps the cast to 16 bits below from truncating: spt=70000 is a bad value, not
      // 4464.
      const auto amount = number(value, key == "offset" ? UINT64_MAX : UINT16_MAX);
      if (!amount) return badValue(key, value);
      if (key == "offset") {
        parsed.geometry.offset = *amount;
        // geometryGiven stays as it was, so with offset= alone checkZebImage still searches for
        // the format, using this offset.
        parsed.offsetGiven = true;
      } else {
        *wordField(parsed.geometry, key) = static_cast<uint16_t>(*amount);
        parsed.geometryGiven = true;
      }
      parsed.geometry.name = "custom";
    } else {
      // Empty items end here too, so a trailing comma is an error, as are ro, force and fault=
      // when driveSettings is false.
      return "unknown option \"" + std::string(item) + "\"";
    }
  }
  // Validation waits for the last item because the settings depend on each other: on 8in-sssd,
  // spt=5 clashes with skew 6 until skew=2 follows it.
  if (std::string problem = parsed.geometry.validate(); !problem.empty()) return "bad geometry: " + problem;
  return {};
}

}  // namespace

std::string parseZebDriveOption(const std::string& text, char& letter, ZebDriveOptions& options) {
  const char first = text.empty() ? '\0' : text[0];
  const bool hasLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  if (!hasLetter || text.size() < 3 || text[1] != '=')
    return "expected X=IMAGE[,options] with a drive letter A to Z, not \"" + text + "\"";
  // The path ends at the first comma, so an image name cannot contain one, though it may contain
  // "=".
  const std::vector<std::string_view> items = split(std::string_view(text).substr(2), ',');
  if (items[0].empty()) return "no image file named in \"" + text + "\"";

  ZebDriveOptions parsed;
  parsed.imagePath = std::string(items[0]);
  // The result is dereferenced unchecked, so knownFormats() must keep an entry of this name.
  parsed.geometry = *findFormat("8in-sssd");
  if (std::string problem = applySettings(items, true, parsed); !problem.empty()) return problem;
  // Done after all settings, so a fault= may stand before the tracks= or spt= that makes room for
  // it. Both numbers count from 0: with 77 tracks the last one is 76.
  for (const SectorFault& fault : parsed.faults)
    if (fault.track >= parsed.geometry.tracks || fault.sector >= parsed.geometry.sectorsPerTrack)
      return "fault at track " + std::to_string(fault.track) + " sector " + std::to_string(fault.sector) +
             " lies outside the geometry";

  // Clearing bit 0x20 makes an ASCII letter upper case: 'b' (0x62) becomes 'B' (0x42).
  letter = static_cast<char>(first & ~0x20);
  options = std::move(parsed);
  return {};
}

std::string parseImageFormat(const std::string& text, ZebGeometry& geometry) {
  // A bare name first stands for format=NAME; the items then read as those of --zeb.
  std::vector<std::string_view> items = split(text, ',');
  // items holds only views, so the rewritten text needs a string of its own that lives until
  // applySettings has returned.
  std::string first(items[0]);
  if (!first.empty() && first.find('=') == std::string::npos) first = "format=" + first;
  items[0] = first;
  items.insert(items.begin(), std::string_view());
  ZebDriveOptions parsed;
  parsed.geometry = *findFormat("8in-sssd");
  if (std::string problem = applySettings(items, false, parsed); !problem.empty()) return problem;
  // Reached by "offset=512", for instance, which is valid but describes no medium.
  if (!parsed.geometryGiven) return "--format wants a format name or geometry settings, not \"" + text + "\"";
  geometry = parsed.geometry;
  return {};
}

std::string formatListText() {
  std::string text = "ZEB formats:\n";
  for (const ZebGeometry& g : knownFormats()) {
    // Pads names to 13 columns, with at least one space after longer ones; with the indent of 2
    // this matches the 15 spaces that start the second line.
    const std::string name = g.name + std::string(g.name.size() < 13 ? 13 - g.name.size() : 1, ' ');
    text += "  " + name + std::to_string(g.tracks) + " tracks (" + std::to_string(g.reservedTracks) +
            " reserved) x " + std::to_string(g.sectorsPerTrack) + " sectors x " +
            std::to_string(g.sectorSize) + " bytes, skew " + std::to_string(g.skew) + "\n" +
            std::string(15, ' ') + std::to_string(g.highestBlock() + 1) + " blocks of " +
            std::to_string(g.blockSize) + " bytes, " + std::to_string(g.directoryEntries) +
            " directory entries\n";
  }
  // Names and ranges here repeat by hand what applySettings, parseFault and validate() accept, so
  // a change there needs one here.
  text +=
      "\n"
      "--zeb X=IMAGE[,format=NAME][,ro][,force][,sector=N][,spt=N][,tracks=N][,reserved=N][,block=N]\n"
      "      [,entries=N][,skew=N][,offset=N][,fault=TRACK:SECTOR:STATUS[:r|w|rw][:ATTEMPTS]]...\n"
      "  format=NAME  start from a format above; the other options change it. Without format= and\n"
      "               geometry settings the one format that the image's size and directory fit\n"
      "  ro           mount read-only: writes answer write-protected\n"
      "  force        take an image larger than its geometry (the rest of the file is not used)\n"
      "  sector=N     bytes per sector (128, 256, 512, ...)  spt=N       sectors per track\n"
      "  tracks=N     tracks in the image                   reserved=N  tracks before block 0\n"
      "  block=N      bytes per block (1024 to 16384)       entries=N   directory entries\n"
      "  skew=N       skew factor (0 or 1: none)            offset=N    bytes before the first track\n"
      "  fault=...    a failing sector: TRACK counts reserved tracks, SECTOR is the logical sector\n"
      "               from 0, STATUS the PC BIOS status in hex (80 not ready, 40 seek error,\n"
      "               10 data error, 04 sector not found, 03 write-protected, ...), r (default), w or\n"
      "               rw for reads, writes or both, ATTEMPTS how many attempts fail (default: every\n"
      "               attempt). Give fault= once for each failing sector.\n"
      "\n"
      "--mkimage FILE --format NAME[,sector=N][,spt=N]...  takes the same geometry settings.\n";
  return text;
}

}  // namespace zebsh::platform
