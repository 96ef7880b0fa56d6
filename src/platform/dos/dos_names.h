// DOS file names as the platform sees them: 8.3 names in upper case, the 11-character padded
// form that wildcard patterns are matched in, and the character devices.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zebsh::platform {

// Name and extension, blank-padded, "?" for any character: the form DOS matches names in.
using PaddedName = std::array<char, 11>;

// The DOS name ("NAME.EXT", upper case) a host entry is shown under, or nothing when the host
// name cannot be written as an 8.3 name or is a device's name (such entries go by an alias).
std::optional<std::string> dosNameOfHostEntry(std::string_view hostName);

// The short alias of a host name, made from that name alone: up to four of its characters that
// DOS allows (upper case), "~", three characters of a hash of the whole name, and as type up to
// three allowed characters of its last extension: "Long File Name.txt" -> "LONG~xxx.TXT". The
// same name has the same alias on every run; it is never a device's name.
std::string shortAlias(std::string_view hostName);

// The DOS name a host entry goes by when no other entry of its directory claims the same
// spelling: its own 8.3 name, else its alias.
std::string dosNameOfComponent(std::string_view hostName);

// A name component typed by a program, in its canonical upper-case 8.3 form. Overlong name and
// extension parts are cut to 8 and 3 characters as DOS does. Nothing when the component holds a
// character DOS does not allow in names (or a wildcard, unless allowWildcards).
std::optional<std::string> canonicalDosName(std::string_view component, bool allowWildcards);

bool hasWildcard(std::string_view text);

// ASCII letters only: DOS's own case rules, whatever the host's locale.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

// The padded form of a canonical name or pattern: "*" fills the rest of its part with "?".
PaddedName paddedName(std::string_view canonical);
// DOS matching: "?" matches any character, trailing blanks included.
bool matchesPattern(const PaddedName& pattern, const PaddedName& name);

enum class DeviceKind { none, console, printer, auxiliary, null };

// The device a path component names: CON, PRN, LPT1, AUX, COM1 and NUL, in any case, with or
// without a colon, and whatever extension follows (DOS ignores it for devices).
DeviceKind deviceNamed(std::string_view component);

}  // namespace zebsh::platform
