#include "platform/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "platform/base/calendar.h"
#include "platform/dos/host_directory.h"
#include "platform/help_layout.h"
#include "platform/option_checks.h"
#include "platform/zeb/drive_option.h"
#include "platform/zeb/image_check.h"

namespace zebsh::platform {
namespace {

bool driveLetter(const std::string& text, char& letter) {
  if (text.size() != 1 || ((text[0] | 0x20) < 'a') || ((text[0] | 0x20) > 'z')) return false;
  letter = static_cast<char>(text[0] & ~0x20);
  return true;
}

std::string parseDosDrive(const std::string& text, DosDriveSpec& spec) {
  const auto equals = text.find('=');
  if (equals == std::string::npos || !driveLetter(text.substr(0, equals), spec.letter)) {
    return "--drive wants X=DIR[,label=NAME][,ro], not '" + text + "'";
  }
  std::string rest = text.substr(equals + 1);
  std::vector<std::string> parts;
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
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "ro") {
      spec.readOnly = true;
    } else if (parts[i].rfind("label=", 0) == 0) {
      spec.label = parts[i].substr(6);
      if (spec.label.size() > 11) return "--drive " + text + ": a label has at most 11 characters";
    } else {
      return "--drive " + text + ": unknown setting '" + parts[i] + "'";
    }
  }
  return {};
}

std::string parseClock(const std::string& text, LocalTime& t) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int used = 0;
  const int fields = std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u%n:%2u%n", &year, &month, &day, &hour,
                                 &minute, &used, &second, &used);
  if (fields < 5 || static_cast<std::size_t>(used) != text.size() || year > 2099 || month > 12 || day > 31 ||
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

std::string parseNumber(const std::string& text, unsigned long max, int base, unsigned long& value,
                        const std::string& option) {
  std::size_t used = 0;
  try {
    value = std::stoul(text, &used, base);
  } catch (const std::logic_error&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value > max) return option + ": bad value '" + text + "'";
  return {};
}

// What the options gave, before it is checked and turned into the configuration.
struct OptionValues {
  std::vector<std::string> drives, zebs, environment;
  std::string current, country, switchChar, clock, edition, release, returnCode;
  uint32_t environmentSize = 0;
  bool formats = false;
  bool switchGiven = false;
  bool hostDirGiven = false;
  std::vector<std::string> rest;  // the words after the options
};

// Reads the options into values and line; help and version leave their text in line.text.
std::string readOptions(int argc, const char* const* argv, CommandLine& line, OptionValues& values) {
  CLI::App app("", "zebsh");
  app.prefix_command();
  app.set_version_flag("--version", "zebsh 0.1 (Tarvex release 6.0)");
  auto& [drives, zebs, environment, current, country, switchChar, clock, edition, release, returnCode,
         environmentSize, formats, switchGiven, hostDirGiven, rest] = values;
  app.add_option("--drive", drives,
                 "DOS drive X on a host directory; label= gives its volume label, ro makes it read-only")
      ->type_name("X=DIR[,label=NAME][,ro]")
      ->allow_extra_args(false);
  app.add_option("--zeb", zebs, "ZEB drive X on a disk image (see --formats for the settings)")
      ->type_name("X=IMAGE[,...]")
      ->allow_extra_args(false);
  app.add_option("--current", current, "the current drive at start")->type_name("X");
  app.add_option("--env", environment, "an environment entry (repeatable)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--env-size", environmentSize,
                 "size of the environment block (default 512; without --env it is empty)")
      ->type_name("BYTES")
      // The option's text gives the range; the check's own description would join the value's
      // name in help and in messages.
      ->check(CLI::Range(16, 32768).description(""));
  app.add_option("--country", country, "date and time formats: dk (default), us or iso")->type_name("NAME");
  auto* switchOption =
      app.add_option("--switchchar", switchChar, "the switch character (default /)")->type_name("C");
  app.add_option("--clock", clock, "start the DOS clock at this moment; it runs on from there")
      ->type_name("YYYY-MM-DDTHH:MM[:SS]");
  auto* hostDirOption =
      app.add_option("--host-dir", line.config.queueDirectory,
                     "where this host's queues and pipe files live, shared by every zebsh given it (default: "
                     "one of this process's own under $XDG_RUNTIME_DIR/zebsh, else $TMPDIR/zebsh-UID or "
                     "/tmp/zebsh-UID)")
          ->type_name("DIR");
  app.add_option("--edition", edition, "the host's edition: vela (default) or orto")->type_name("NAME");
  app.add_option("--release", release, "the host's release code in hexadecimal (default 1450)")
      ->type_name("HEX");
  app.add_option("--return-code", returnCode, "what the host reports as the last return code")
      ->type_name("N");
  app.add_flag("--verify", line.config.verify, "start with the verify flag on");
  app.add_option("--printer", line.config.printerFile, "host file that PRN and LPT1 write to")
      ->type_name("FILE");
  app.add_option("--aux", line.config.auxFile, "host file that AUX and COM1 read and write")
      ->type_name("FILE");
  app.add_flag("--broken-environment", line.config.brokenEnvironmentBlock,
               "for tests: an environment whose memory-control block fails the shell's check");
  app.add_flag("--no-memory-growth", line.config.memoryGrowthFails,
               "for tests: the memory block cannot grow");
  app.add_flag("--error-exit", line.errorExit,
               "end with status 1 when a command of the run reported a failure");
  app.add_flag("--formats", formats, "list the ZEB formats and how to give a geometry");
  auto* make = app.add_option("--mkimage", line.imageToMake, "make a freshly formatted ZEB image and end")
                   ->type_name("FILE");
  app.add_option("--format", line.imageFormat, "format of --mkimage, with the geometry settings of --zeb")
      ->type_name("NAME[,...]")
      ->needs(make);
  app.add_option("--label", line.imageLabel, "label of --mkimage")->type_name("NAME")->needs(make);
  app.add_flag("--no-stamps", line.imageNoStamps, "--mkimage without time stamps")->needs(make);
  app.add_option("--check", line.imageToCheck, "report on a ZEB image (format, files, faults) and end")
      ->type_name("IMAGE[,...]")
      ->excludes(make);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    arrangeHelp(app);  // only help needs it, and it costs more than the parse
    line.text = app.help();
    return {};
  } catch (const CLI::CallForVersion&) {
    line.text = app.version() + "\n";
    return {};
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  switchGiven = switchOption->count() != 0;
  hostDirGiven = hostDirOption->count() != 0;
  rest = app.remaining();
  return {};
}

// Checks what the options gave and fills the configuration and the tail from it.
std::string applyOptions(const OptionValues& values, CommandLine& line) {
  const auto& [drives, zebs, environment, current, country, switchChar, clock, edition, release, returnCode,
               environmentSize, formats, switchGiven, hostDirGiven, rest] = values;
  if (formats) {
    line.text = formatListText();
    return {};
  }
  if (!line.imageToCheck.empty()) return {};
  if (!line.imageToMake.empty()) {
    if (line.imageFormat.empty()) return "--mkimage needs --format NAME";
    return parseImageFormat(line.imageFormat, line.imageGeometry);
  }

  PlatformConfig& config = line.config;
  uint32_t seen = 0;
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
    if (auto message = checkZebImage(spec.options, &warning); !message.empty()) return message;
    if (!warning.empty()) line.warnings.push_back(warning);
    if (!claim(spec.letter)) return std::string("drive ") + spec.letter + ": is given twice";
    config.zebDrives.push_back(spec);
  }
  if (auto message = checkImagesWritableOnce(config.zebDrives); !message.empty()) return message;
  if (!current.empty()) {
    if (!driveLetter(current.substr(0, current.size() == 2 && current[1] == ':' ? 1 : current.size()),
                     config.currentDrive)) {
      return "--current wants a drive letter, not '" + current + "'";
    }
    // Without drive options the drives are the defaults, A: and C:.
    const uint32_t drivesThere = seen != 0 ? seen : (1u << 0) | (1u << 2);
    if ((drivesThere & (1u << (config.currentDrive - 'A'))) == 0) {
      return std::string("--current ") + config.currentDrive + ": is no drive given with --drive or --zeb";
    }
    line.currentGiven = true;
  }
  if (!environment.empty() || environmentSize != 0) config.defaultEnvironment = false;
  if (environmentSize != 0) config.environmentBytes = static_cast<uint16_t>(environmentSize);
  std::size_t used = 2;
  for (const auto& entry : environment) {
    if (entry.find('=') == std::string::npos || entry.front() == '=')
      return "--env wants NAME=VALUE, not '" + entry + "'";
    used += entry.size() + 1;
    config.environment.push_back(entry);
  }
  if (used > config.environmentBytes)
    return "the --env entries do not fit in an environment of " + std::to_string(config.environmentBytes) +
           " bytes";
  if (!country.empty() && !applyCountry(config, country))
    return "--country wants dk, us or iso, not '" + country + "'";
  if (switchGiven) {
    const auto c = static_cast<unsigned char>(switchChar.empty() ? 0 : switchChar[0]);
    if (switchChar.size() != 1 || c <= 0x20 || c >= 0x7F)
      return "--switchchar wants one printable character, not '" + switchChar + "'";
    config.switchChar = switchChar[0];
  }
  if (hostDirGiven) {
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
    if (i == 0 && rest[i] == "--") continue;  // only the first "--" ends the options
    if (!line.tail.empty()) line.tail += ' ';
    line.tail += rest[i];
  }
  return {};
}

}  // namespace

std::string parseCommandLine(int argc, const char* const* argv, CommandLine& line) {
  OptionValues values;
  // The options end at the first word that is none, so a line that starts with the tail has no
  // options at all: it needs no parser built for it (most of the cost of a short run's start).
  if (argc < 2 || (argv[1][0] != '-' && argv[1][0] != '\0')) {
    values.rest.assign(argv + std::min(argc, 1), argv + argc);
  } else {
    if (auto message = readOptions(argc, argv, line, values); !message.empty()) return message;
    if (!line.text.empty()) return {};
  }
  return applyOptions(values, line);
}

}  // namespace zebsh::platform
