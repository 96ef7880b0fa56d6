#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zebsh::platform {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters DOS accepts in a name part. Non-ASCII bytes are refused: the host's names are UTF-8
// and would not show as the same bytes on the DOS side. A table: every name of every listing
// read is looked at character by character.
constexpr std::array<bool, 256> nameCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0x21; c < 0x7F; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const char* refused = "\"*+,./:;<=>?[\\]|"; *refused != 0; ++refused)
    table[static_cast<unsigned char>(*refused)] = false;
  return table;
}();

bool isNameChar(char c) { return nameCharacters[static_cast<unsigned char>(c)]; }

struct NameParts {
  std::string_view name;
  std::string_view extension;
  bool hasDot = false;
};

std::optional<NameParts> splitAtDot(std::string_view text) {
  NameParts parts;
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) {
    parts.name = text;
    return parts;
  }
  if (text.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
  parts.name = text.substr(0, dot);
  parts.extension = text.substr(dot + 1);
  parts.hasDot = true;
  return parts;
}

bool validPart(std::string_view part, bool allowWildcards) {
  for (char c : part) {
    if (isNameChar(c)) continue;
    if (allowWildcards && (c == '?' || c == '*')) continue;
    return false;
  }
  return true;
}

void fillPart(std::string_view part, char* out, std::size_t width) {
  std::size_t i = 0;
  for (char c : part) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) out[i++] = '?';
      break;
    }
    out[i++] = upper(c);
  }
  while (i < width) out[i++] = ' ';
}

}  // namespace

std::optional<std::string> dosNameOfHostEntry(std::string_view hostName) {
  // Every name of every listing read comes here: one pass checks it and makes its upper case.
  constexpr std::size_t longest = 12;  // "NNNNNNNN.EEE"
  if (hostName.empty() || hostName.size() > longest) return std::nullopt;
  std::string dosName(hostName.size(), ' ');
  std::size_t dot = std::string_view::npos;
  for (std::size_t at = 0; at < hostName.size(); ++at) {
    const char c = hostName[at];
    if (c == '.') {
      if (dot != std::string_view::npos) return std::nullopt;
      dot = at;
    } else if (!isNameChar(c)) {
      return std::nullopt;
    }
    dosName[at] = upper(c);
  }
  const std::size_t nameLength = dot == std::string_view::npos ? hostName.size() : dot;
  const std::size_t extensionLength = dot == std::string_view::npos ? 0 : hostName.size() - dot - 1;
  if (nameLength == 0 || nameLength > 8 || extensionLength > 3) return std::nullopt;
  if (dot != std::string_view::npos && extensionLength == 0) return std::nullopt;
  // A device's name, whatever its extension, reaches the device: a host file of that name could
  // be listed but never opened.
  if (deviceNamed(hostName) != DeviceKind::none) return std::nullopt;
  return dosName;
}

namespace {

// Up to width characters of part that DOS allows in names, in upper case.
std::string validCharacters(std::string_view part, std::size_t width) {
  std::string kept;
  for (char c : part) {
    if (kept.size() == width) break;
    if (isNameChar(c)) kept.push_back(upper(c));
  }
  return kept;
}

// FNV-1a: fixed by its definition, so aliases stay the same across runs and builds.
uint32_t nameHash(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

}  // namespace

std::string shortAlias(std::string_view hostName) {
  constexpr std::size_t prefixLength = 4, hashLength = 3;
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  // A leading dot starts no type: ".profile" is all name.
  const std::size_t dot = hostName.find_last_of('.');
  const bool typed = dot != std::string_view::npos && dot > 0;
  std::string alias = validCharacters(typed ? hostName.substr(0, dot) : hostName, prefixLength) + "~";
  uint32_t hash = nameHash(hostName);
  for (std::size_t i = 0; i < hashLength; ++i, hash >>= 5) alias.push_back(digits[hash & 31]);
  const std::string type = typed ? validCharacters(hostName.substr(dot + 1), 3) : std::string();
  if (!type.empty()) alias += "." + type;
  return alias;
}

std::string dosNameOfComponent(std::string_view hostName) {
  auto plain = dosNameOfHostEntry(hostName);
  return plain ? std::move(*plain) : shortAlias(hostName);
}

std::optional<std::string> canonicalDosName(std::string_view component, bool allowWildcards) {
  if (component == "." || component == "..") return std::string(component);
  const auto parts = splitAtDot(component);
  if (!parts || parts->name.empty()) return std::nullopt;
  if (!validPart(parts->name, allowWildcards) || !validPart(parts->extension, allowWildcards)) {
    return std::nullopt;
  }
  const std::string_view name = parts->name.substr(0, 8);
  const std::string_view extension = parts->extension.substr(0, 3);
  std::string result(name.size() + (extension.empty() ? 0 : 1 + extension.size()), '.');
  std::transform(name.begin(), name.end(), result.begin(), upper);
  std::transform(extension.begin(), extension.end(),
                 result.end() - static_cast<std::ptrdiff_t>(extension.size()), upper);
  return result;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return result;
}

bool hasWildcard(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '?' || c == '*'; });
}

PaddedName paddedName(std::string_view canonical) {
  PaddedName padded;
  padded.fill(' ');
  if (canonical == "." || canonical == "..") {
    for (std::size_t i = 0; i < canonical.size(); ++i) padded[i] = '.';
    return padded;
  }
  const auto dot = canonical.find('.');
  const std::string_view name = canonical.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : canonical.substr(dot + 1);
  fillPart(name, padded.data(), 8);
  fillPart(extension, padded.data() + 8, 3);
  return padded;
}

bool matchesPattern(const PaddedName& pattern, const PaddedName& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

DeviceKind deviceNamed(std::string_view component) {
  if (!component.empty() && component.back() == ':') component.remove_suffix(1);
  const std::string_view base = component.substr(0, component.find('.'));
  // Every device name has three or four letters: most names are told apart by their length.
  if (base.size() != 3 && base.size() != 4) return DeviceKind::none;
  char upperBase[4] = {};
  for (std::size_t i = 0; i < base.size(); ++i) upperBase[i] = upper(base[i]);
  const std::string_view name(upperBase, base.size());
  if (name == "CON") return DeviceKind::console;
  if (name == "PRN" || name == "LPT1") return DeviceKind::printer;
  if (name == "AUX" || name == "COM1") return DeviceKind::auxiliary;
  if (name == "NUL") return DeviceKind::null;
  return DeviceKind::none;
}

}  // namespace zebsh::platform
