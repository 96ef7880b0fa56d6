/*
 * Turns the words of the command line into a CommandLine in two passes. The first looks each word
 * up in one table of options and stores its raw text through the member pointer that the table
 * entry carries; the second checks those texts and fills the configuration, the image settings and
 * the tail. Failure travels as a message and success as an empty string, and the first message
 * ends the parse, so the result may be partly filled by then. The same table also feeds the help
 * text.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string_view>

#include "platform/base/calendar.h"
#include "platform/dos/host_directory.h"
#include "platform/help_layout.h"
#include "platform/option_checks.h"
#include "platform/zeb/drive_option.h"
#include "platform/zeb/image_check.h"

namespace zebsh::platform {
namespace {

// Takes exactly one ASCII letter of either case. Setting bit 0x20 folds upper case onto lower, and
// the neighbours of the letters still fall outside: '@' becomes 0x60, below 'a', and '[' becomes
// 0x7B, above 'z'. letter is left alone on refusal.
bool driveLetter(const std::string& text, char& letter) {
  if (text.size() != 1 || ((text[0] | 0x20) < 'a') || ((text[0] | 0x20) > 'z')) return false;
  // Clearing the same bit gives upper case ('c' 0x63 becomes 'C' 0x43), which the drive bits in
  // applyOptions count on, since they are numbered from 'A'.
  letter = static_cast<char>(text[0] & ~0x20);
  return true;
}

// Splits at the first '=' and then at every comma, so a directory may contain '=' but no comma. On
// a message spec may be half filled; the caller drops it.
std::string parseDosDrive(const std::string& text, DosDriveSpec& spec) {
  const auto equals = text.find('=');
  if (equals == std::string::npos || !driveLetter(text.substr(0, equals), spec.letter)) {
    return "--drive wants X=DIR[,label=NAME][,ro], not '" + text + "'";
  }
  std::string rest = text.substr(equals + 1);
  std::vector<std::string> parts;
  // At the last part comma is npos, and substr cuts the oversized count at the end of the text.
  // "/srv/a,ro" gives "/srv/a" and "ro"; a text without a comma, even an empty one, still gives
  // one part, which front() below needs.
  for (std::size_t start = 0;;) {
    const auto comma = rest.find(',', start);
    parts.push_back(rest.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  spec.hostDirectory = parts.front();
  if (spec.hostDirectory.empty()) return "--drive " + text + ": no directory given";
  const auto info = hostInfo(spec.hostDirectory);
  if (!info || !info->directory) return "--drive " + text + ": " + spec.hostDirectory + " is no directory";
  // A trailing comma leaves an empty part, which is refused as an unknown setting.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "ro") {
      spec.readOnly = true;
    } else if (parts[i].rfind("label=", 0) == 0) {
      // 6 is the length of "label=". Nothing after it gives an empty label, and of several labels
      // the last one stands.
      spec.label = parts[i].substr(6);
      if (spec.label.size() > 11) return "--drive " + text + ": a label has at most 11 characters";
    } else {
      return "--drive " + text + ": unknown setting '" + parts[i] + "'";
    }
  }
  return {};
}

// Reads a number of 1 to most digits of the base at text[at] on, moving at past them; false when
// no digit is there. Only digits count: no blank, sign or prefix is taken. A number too large
// for any maximum reads as the largest there is.
bool readDigits(const std::string& text, std::size_t& at, std::size_t most, unsigned base,
                unsigned long& value) {
  // at must not lie past the end of text. The end of the range is capped by most, so "20245" read
  // with most 4 gives 2024 and leaves at on the 5 for the caller to judge.
  const char* const first = text.data() + at;
  const char* const last = text.data() + std::min(text.size(), at + most);
  value = 0;
  const auto [stop, error] = std::from_chars(first, last, value, static_cast<int>(base));
  if (stop == first) return false;
  // On overflow from_chars leaves value unchanged but still steps past all the digits. Without
  // this line a huge number would read as 0 and pass the caller's comparison with its maximum.
  if (error == std::errc::result_out_of_range) value = ULONG_MAX;
  at = static_cast<std::size_t>(stop - text.data());
  return true;
}

// Writes t only after every check has passed, and leaves its weekday and hundredths as they were.
std::string parseClock(const std::string& text, LocalTime& t) {
  // YYYY-MM-DDTHH:MM[:SS]: each field of one digit up to its width, each but the first after
  // its separator.
  struct Field {
    char before;
    std::size_t width;
  };
  // A separator of 0 marks the first field, which has none before it.
  constexpr Field fields[] = {{0, 4}, {'-', 2}, {'-', 2}, {'T', 2}, {':', 2}, {':', 2}};
  unsigned long value[6] = {};
  std::size_t at = 0, read = 0;
  for (const Field& field : fields) {
    // next is a trial position: at follows only when the separator and its digits were both there.
    // "2024-05-06T10:30:" therefore ends with five fields read and at on 16 of 17 characters, and
    // the test of the length below refuses it.
    std::size_t next = at;
    if (field.before != 0 && (next >= text.size() || text[next++] != field.before)) break;
    if (!readDigits(text, next, field.width, 10, value[read])) break;
    at = next;
    ++read;
  }
  // Seconds that were not given are still 0 from the initialisation of value.
  const auto [year, month, day, hour, minute, second] = value;
  // Five fields are the least, since only the seconds may be missing. The field widths hold the
  // year to 9999 and the others to 99, so the casts lose nothing.
  if (read < 5 || at != text.size() || year > 2099 || month > 12 || day > 31 ||
      !validDosDate(static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)) ||
      !validDosTime(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(second),
                    0)) {
    return "--clock wants YYYY-MM-DDTHH:MM[:SS] between 1980 and 2099, not '" + text + "'";
  }
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.hour = static_cast<uint8_t>(hour);
  t.minute = static_cast<uint8_t>(minute);
  t.second = static_cast<uint8_t>(second);
  return {};
}

// The whole text must be digits of the base: "12x" stops at 2 of 3 characters, and an empty text
// has no digit to start with. In base 16 a prefix is refused as well, because "0x1450" stops at
// the x.
std::string parseNumber(const std::string& text, unsigned long max, unsigned base, unsigned long& value,
                        const std::string& option) {
  std::size_t used = 0;
  if (!readDigits(text, used, text.size(), base, value) || used != text.size() || value > max) {
    return option + ": bad value '" + text + "'";
  }
  return {};
}

// What the options gave, before it is checked and turned into the configuration.
struct OptionValues {
  std::vector<std::string> drives, zebs, environment;
  // Empty when the option was not given. Where an explicit empty value must be told from that,
  // applyOptions asks given() as well, as for --env-size, --switchchar and --host-dir.
  std::string current, environmentSize, country, switchChar, clock, hostDir, edition, release, returnCode,
      printer, aux, mkimage, format, label, check;
  bool verify = false, brokenEnvironment = false, noMemoryGrowth = false, errorExit = false, formats = false,
       noStamps = false, help = false, version = false;
  uint32_t given = 0;             // a bit for each option of the table that was given
  std::vector<std::string> rest;  // the words after the options
};

// An option: its help, and the value it sets (exactly one of the three).
struct Option {
  // help.names may hold several names separated by commas, as in "-h,--help"; findOption takes
  // them apart.
  HelpLine help;
  std::string OptionValues::*single;
  std::vector<std::string> OptionValues::*repeated;
  bool OptionValues::*flag;
};

// This and the next two makers set one member pointer and null the others. readOptions tests flag,
// then repeated, and takes single for granted after that, so an entry with all three null would
// make it follow a null pointer.
constexpr Option single(HelpLine help, std::string OptionValues::*value) {
  return {help, value, nullptr, nullptr};
}
constexpr Option repeated(HelpLine help, std::vector<std::string> OptionValues::*value) {
  return {help, nullptr, value, nullptr};
}
constexpr Option flag(HelpLine help, bool OptionValues::*value) { return {help, nullptr, nullptr, value}; }

constexpr const char* groupDrives = "Drives";
constexpr const char* groupIdentity = "Identity of the host";
constexpr const char* groupImages = "Images";
constexpr const char* groupTesting = "Testing";
constexpr const char* groupGeneral = "General";

// Every option, in the order of --help.
constexpr Option options[] = {
    repeated({groupDrives, "--drive", "X=DIR[,label=NAME][,ro]",
              "DOS drive X on a host directory; label= gives its volume label, ro makes it read-only"},
             &OptionValues::drives),
    repeated({groupDrives, "--zeb", "X=IMAGE[,...]",
              "ZEB drive X on a disk image (see --formats for the settings)"},
             &OptionValues::zebs),
    single({groupDrives, "--current", "X", "the current drive at start"}, &OptionValues::current),
    single({groupDrives, "--printer", "FILE", "host file that PRN and LPT1 write to"},
           &OptionValues::printer),
    single({groupDrives, "--aux", "FILE", "host file that AUX and COM1 read and write"}, &OptionValues::aux),
    repeated({groupIdentity, "--env", "NAME=VALUE", "an environment entry (repeatable)"},
             &OptionValues::environment),
    single({groupIdentity, "--env-size", "BYTES",
            "size of the environment block (default 512; without --env it is empty)"},
           &OptionValues::environmentSize),
    single({groupIdentity, "--country", "NAME", "date and time formats: dk (default), us or iso"},
           &OptionValues::country),
    single({groupIdentity, "--switchchar", "C", "the switch character (default /)"},
           &OptionValues::switchChar),
    single({groupIdentity, "--clock", "YYYY-MM-DDTHH:MM[:SS]",
            "start the DOS clock at this moment; it runs on from there"},
           &OptionValues::clock),
    single(
        {groupIdentity, "--host-dir", "DIR",
         "where this host's queues and pipe files live, shared by every zebsh given it (default: one of this "
         "process's own under $XDG_RUNTIME_DIR/zebsh, else $TMPDIR/zebsh-UID or /tmp/zebsh-UID)"},
        &OptionValues::hostDir),
    single({groupIdentity, "--edition", "NAME", "the host's edition: vela (default) or orto"},
           &OptionValues::edition),
    single({groupIdentity, "--release", "HEX", "the host's release code in hexadecimal (default 1450)"},
           &OptionValues::release),
    single({groupIdentity, "--return-code", "N", "what the host reports as the last return code"},
           &OptionValues::returnCode),
    flag({groupIdentity, "--verify", nullptr, "start with the verify flag on"}, &OptionValues::verify),
    flag({groupImages, "--formats", nullptr, "list the ZEB formats and how to give a geometry"},
         &OptionValues::formats),
    single({groupImages, "--mkimage", "FILE", "make a freshly formatted ZEB image and end"},
           &OptionValues::mkimage),
    single(
        {groupImages, "--format", "NAME[,...]", "format of --mkimage, with the geometry settings of --zeb"},
        &OptionValues::format),
    single({groupImages, "--label", "NAME", "label of --mkimage"}, &OptionValues::label),
    flag({groupImages, "--no-stamps", nullptr, "--mkimage without time stamps"}, &OptionValues::noStamps),
    single({groupImages, "--check", "IMAGE[,...]", "report on a ZEB image (format, files, faults) and end"},
           &OptionValues::check),
    flag({groupTesting, "--broken-environment", nullptr,
          "for tests: an environment whose memory-control block fails the shell's check"},
         &OptionValues::brokenEnvironment),
    flag({groupTesting, "--no-memory-growth", nullptr, "for tests: the memory block cannot grow"},
         &OptionValues::noMemoryGrowth),
    flag({groupGeneral, "-h,--help", nullptr, "Print this help message and exit"}, &OptionValues::help),
    flag({groupGeneral, "--version", nullptr, "Display program version information and exit"},
         &OptionValues::version),
    flag({groupGeneral, "--error-exit", nullptr,
          "end with status 1 when a command of the run reported a failure"},
         &OptionValues::errorExit),
};
constexpr std::size_t optionCount = sizeof options / sizeof options[0];
// An entry past the 32nd would shift 1u by 32 or more, which is undefined for a 32-bit value.
static_assert(optionCount <= 32, "OptionValues::given has a bit for each option");

// The option named (one of its names, without a value), or nullptr.
const Option* findOption(std::string_view name) {
  // Names match whole, never by abbreviation. For "-h,--help" the first turn compares "-h", then
  // drops three characters and compares "--help".
  for (const Option& option : options) {
    for (std::string_view names = option.help.names;;) {
      const auto comma = names.find(',');
      if (names.substr(0, comma) == name) return &option;
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
  }
  return nullptr;
}

// A name that the table lacks gives false rather than an error, so a misspelt literal in a caller
// goes unnoticed. Any name of an entry will do, since the bit belongs to the entry.
bool given(const OptionValues& values, const char* name) {
  const Option* option = findOption(name);
  return option != nullptr && (values.given & (1u << (option - options))) != 0;
}

// Reads the options into values: each as --name VALUE or --name=VALUE; the options end at the
// first word that is none ("--", a word that does not start with "-", or an unknown option),
// and the words from there are the rest.
std::string readOptions(int argc, const char* const* argv, OptionValues& values) {
  // argv[0] is the program's name, not an option.
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view word = argv[at];
    // An empty word or a lone "-" ends the options too. at stays on the word that stopped the
    // loop, so rest begins with it, and applyOptions can tell a "--" from an unknown option.
    if (word.size() < 2 || word[0] != '-' || word == "--") break;
    // Only the first '=' parts name and value: "--drive=C=/srv" gives the name "--drive" and the
    // value "C=/srv".
    const auto equals = word.find('=');
    const Option* option = findOption(word.substr(0, equals));
    if (option == nullptr) break;
    const std::string_view name = word.substr(0, equals);
    // The bit number is the entry's index in options, the same reckoning as in given().
    const uint32_t bit = 1u << (option - options);
    if (option->flag != nullptr) {
      if (equals != std::string_view::npos) return std::string(name) + " takes no value";
      values.*option->flag = true;
    } else {
      std::string value;
      if (equals != std::string_view::npos) {
        value = word.substr(equals + 1);
      } else if (at + 1 < argc) {
        // The next word is the value whatever it looks like: after --label, even "--check" is
        // taken as the label. Moving at here keeps the loop from reading that word again as an
        // option.
        value = argv[++at];
      } else {
        return std::string(name) + " wants a value: " + option->help.value;
      }
      // Repeated options collect in the order given, while a second value for a single one is
      // refused instead of replacing the first.
      if (option->repeated != nullptr) {
        (values.*option->repeated).push_back(std::move(value));
      } else if ((values.given & bit) != 0) {
        return std::string(name) + " is given twice";
      } else {
        values.*option->single = std::move(value);
      }
    }
    // Set only after the test for a second value above; set earlier, it would make the first use
    // look like a repeat.
    values.given |= bit;
    // The rest of the line is not read: asking for help is no run, and needs nothing else right.
    if (values.help || values.version) return {};
  }
  values.rest.assign(argv + at, argv + argc);
  // Checked after the loop, so --format may stand before the --mkimage it belongs to.
  for (const char* needsMake : {"--format", "--label", "--no-stamps"}) {
    if (given(values, needsMake) && !given(values, "--mkimage")) {
      return std::string(needsMake) + " requires --mkimage";
    }
  }
  if (given(values, "--mkimage") && given(values, "--check")) return "--mkimage excludes --check";
  return {};
}

std::string helpText() {
  std::vector<HelpLine> lines;
  for (const Option& option : options) lines.push_back(option.help);
  // Qualified because this function bears the same name: the call goes to the namespace's own
  // helpText, which takes the lines.
  return platform::helpText(lines);
}

// Checks what the options gave and fills the configuration and the tail from it.
std::string applyOptions(const OptionValues& values, CommandLine& line) {
  // The binding goes by position and must name every member of OptionValues in the order of its
  // declaration. A wrong count does not compile, but two members of the same type swapped there
  // and not here would silently trade values.
  const auto& [drives, zebs, environment, current, environmentSize, country, switchChar, clock, hostDir,
               edition, release, returnCode, printer, aux, mkimage, format, label, check, verify,
               brokenEnvironment, noMemoryGrowth, errorExit, formats, noStamps, help, version, givenOptions,
               rest] = values;
  if (help) {
    line.text = helpText();
    return {};
  }
  if (version) {
    line.text = "zebsh 0.1 (Tarvex release 6.0)\n";
    return {};
  }
  line.imageToMake = mkimage;
  line.imageFormat = format;
  line.imageLabel = label;
  line.imageNoStamps = noStamps;
  line.imageToCheck = check;
  line.errorExit = errorExit;
  PlatformConfig& config = line.config;
  config.verify = verify ? 1 : 0;
  config.brokenEnvironmentBlock = brokenEnvironment;
  config.memoryGrowthFails = noMemoryGrowth;
  config.printerFile = printer;
  config.auxFile = aux;
  config.queueDirectory = hostDir;
  // From here --formats, --check and --mkimage return in this order of precedence, and the checks
  // of drives, environment, clock and tail further down do not run for them.
  if (formats) {
    line.text = formatListText();
    return {};
  }
  // The text of --check is passed on as it stands; nothing here looks at the image.
  if (!line.imageToCheck.empty()) return {};
  if (!line.imageToMake.empty()) {
    if (line.imageFormat.empty()) return "--mkimage needs --format NAME";
    return parseImageFormat(line.imageFormat, line.imageGeometry);
  }

  uint32_t seen = 0;
  // Marks a letter as used and tells whether it was still free. Bit 0 is A, so C sets the value 4;
  // the letter must be an upper-case one. Both loops below share seen, so a letter cannot name a
  // DOS and a ZEB drive at once.
  auto claim = [&seen](char letter) {
    const uint32_t bit = 1u << (letter - 'A');
    const bool fresh = (seen & bit) == 0;
    seen |= bit;
    return fresh;
  };
  for (const auto& text : drives) {
    DosDriveSpec spec;
    if (auto message = parseDosDrive(text, spec); !message.empty()) return message;
    if (!claim(spec.letter)) return std::string("drive ") + spec.letter + ": is given twice";
    config.dosDrives.push_back(spec);
  }
  for (const auto& text : zebs) {
    ZebDriveSpec spec;
    if (auto message = parseZebDriveOption(text, spec.letter, spec.options); !message.empty()) return message;
    std::string warning;
    // A message ends the parse, whereas a warning is only collected and the drive is still added.
    if (auto message = checkZebImage(spec.options, &warning); !message.empty()) return message;
    if (!warning.empty()) line.warnings.push_back(warning);
    if (!claim(spec.letter)) return std::string("drive ") + spec.letter + ": is given twice";
    config.zebDrives.push_back(spec);
  }
  // Compares the images with one another, so it has to wait until the list is complete.
  if (auto message = checkImagesWritableOnce(config.zebDrives); !message.empty()) return message;
  if (!current.empty()) {
    // Cuts the colon off "C:" and passes any other text whole, so that driveLetter refuses "CD"
    // for its length.
    if (!driveLetter(current.substr(0, current.size() == 2 && current[1] == ':' ? 1 : current.size()),
                     config.currentDrive)) {
      return "--current wants a drive letter, not '" + current + "'";
    }
    // Without drive options the drives are the defaults, A: and C:.
    const uint32_t drivesThere = seen != 0 ? seen : (1u << 0) | (1u << 2);
    // Without drive options the mask is 5 (A is 1, C is 4), so --current D, whose bit is 8, is
    // refused. Once a drive is given, only the given ones count, and A or C must be among them to
    // be chosen.
    if ((drivesThere & (1u << (config.currentDrive - 'A'))) == 0) {
      return std::string("--current ") + config.currentDrive + ": is no drive given with --drive or --zeb";
    }
    line.currentGiven = true;
  }
  // A size alone turns the default environment off as well, even with no entry to put in its
  // place.
  if (!environment.empty() || given(values, "--env-size")) config.defaultEnvironment = false;
  if (given(values, "--env-size")) {
    unsigned long bytes = 0;
    // The message of parseNumber is dropped for one that names the whole range, because the lower
    // bound is tested only here. The upper bound of 32768 fits the 16-bit field.
    if (parseNumber(environmentSize, 32768, 10, bytes, "--env-size") != "" || bytes < 16) {
      return "--env-size wants 16 to 32768 bytes, not '" + environmentSize + "'";
    }
    config.environmentBytes = static_cast<uint16_t>(bytes);
  }
  // The count starts at 2 and each entry adds its length and one more. In 16 bytes a single entry
  // of 13 characters just fits (2 + 13 + 1), and one of 14 does not.
  std::size_t used = 2;
  for (const auto& entry : environment) {
    // The search comes first, so front() is never asked of an empty entry. "NAME=" with nothing
    // after it is accepted.
    if (entry.find('=') == std::string::npos || entry.front() == '=')
      return "--env wants NAME=VALUE, not '" + entry + "'";
    used += entry.size() + 1;
    config.environment.push_back(entry);
  }
  // Relies on --env-size having been applied above; without that option the configuration's own
  // size is the limit.
  if (used > config.environmentBytes)
    return "the --env entries do not fit in an environment of " + std::to_string(config.environmentBytes) +
           " bytes";
  if (!country.empty() && !applyCountry(config, country))
    return "--country wants dk, us or iso, not '" + country + "'";
  if (given(values, "--switchchar")) {
    // Unsigned, so that a byte from 0x80 up compares above 0x7F instead of as a negative number.
    // An empty value becomes 0 and is refused with the control characters and the blank.
    const auto c = static_cast<unsigned char>(switchChar.empty() ? 0 : switchChar[0]);
    if (switchChar.size() != 1 || c <= 0x20 || c >= 0x7F)
      return "--switchchar wants one printable character, not '" + switchChar + "'";
    config.switchChar = switchChar[0];
  }
  // Asked through given() so that an explicit empty value is an error, not a silent return to the
  // default.
  if (given(values, "--host-dir")) {
    if (config.queueDirectory.empty()) return "--host-dir wants a directory, not ''";
    if (auto message = checkHostDirectory(config.queueDirectory); !message.empty()) return message;
  }
  if (!config.printerFile.empty()) {
    if (auto message = checkOutputFile("--printer", config.printerFile); !message.empty()) return message;
  }
  if (!config.auxFile.empty()) {
    if (auto message = checkOutputFile("--aux", config.auxFile); !message.empty()) return message;
  }
  if (!clock.empty()) {
    if (auto message = parseClock(clock, line.clockStart); !message.empty()) return message;
    // Set only once clockStart holds a complete moment.
    line.clockGiven = true;
  }
  if (!edition.empty()) {
    if (edition == "vela") {
      config.edition = 1;
    } else if (edition == "orto") {
      config.edition = 0;
    } else {
      return "--edition wants vela or orto, not '" + edition + "'";
    }
  }
  // Shared by both options, as parseNumber writes it before it is read. The maximum of 0xFFFF
  // keeps the casts from losing bits, and "1450" as a release is read in base 16, which is 5200.
  unsigned long value = 0;
  if (!release.empty()) {
    if (auto message = parseNumber(release, 0xFFFF, 16, value, "--release"); !message.empty()) return message;
    config.release = static_cast<uint16_t>(value);
  }
  if (!returnCode.empty()) {
    if (auto message = parseNumber(returnCode, 0xFFFF, 10, value, "--return-code"); !message.empty())
      return message;
    config.lastReturnCode = static_cast<uint16_t>(value);
  }
  // The tail starts at the first word that is no option; an unknown option before it is an
  // error (a tail that starts with "-" follows "--").
  if (!rest.empty() && rest.front().size() > 1 && rest.front()[0] == '-' && rest.front() != "--") {
    return "unknown option " + rest.front();
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // For "-- -- a" the tail is "-- a".
    if (i == 0 && rest[i] == "--") continue;  // only the first "--" ends the options
    // Words are joined by one blank, so the bounds between them are lost: "a b" and "c" become "a
    // b c".
    if (!line.tail.empty()) line.tail += ' ';
    line.tail += rest[i];
  }
  return {};
}

}  // namespace

// All options are gathered before any is applied, so their order does not matter between kinds:
// --current may come before the --drive that it names.
std::string parseCommandLine(int argc, const char* const* argv, CommandLine& line) {
  OptionValues values;
  if (auto message = readOptions(argc, argv, values); !message.empty()) return message;
  return applyOptions(values, line);
}

}  // namespace zebsh::platform
