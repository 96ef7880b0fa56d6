/*
 * Turns typed names into the fixed 11-byte form of a directory entry, compares and checks names in
 * that form, and turns them back into display text. makeSearchName builds the patterns that the
 * comparisons and checks take. Nothing is kept between calls, and the 11-byte arrays carry no NUL,
 * so zebNameLength bounds them.
 */
#include "fs/zeb/names.h"

#include "fs/file_types.h"

namespace zebsh {

namespace {
constexpr int typeStart = 8;
constexpr uint8_t attributeBit = 0x80;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

void makeSearchName(const char* text, uint8_t* pattern) {
  const uint8_t fill = text[0] == 0 ? '?' : ' ';
  // Filled first because the loop below can return early: "AB" leaves nine blanks behind it.
  for (int i = 0; i < zebNameLength; ++i) pattern[i] = fill;
  bool skipping = false;
  bool star = false;
  char c = 0;
  for (int i = 0; i < zebNameLength; ++i) {
    if (i == typeStart) {
      skipping = false;
      star = false;
      // After "ABCDEFGH" the point is still unread and is stepped over here; in "AB.C" the loop
      // has already taken it.
      if (*text == '.') ++text;
    }
    // While skipping, the text stays where it is and c keeps its last value.
    if (!skipping) {
      c = upper(*text);
      if (c != 0) ++text;
    }
    // A password after ";" is not part of the name; ZEB media keep none.
    if (c == 0 || c == ' ' || c == ';') return;
    if (c == '*') {
      // In "A*.TXT" the text waits at the point while positions 1 to 7 become "?".
      skipping = true;
      star = true;
    }
    if (c == '.') {
      skipping = true;
    } else if (star) {
      pattern[i] = '?';
    } else if (!skipping) {
      pattern[i] = static_cast<uint8_t>(c);
    }
  }
}

bool matchName(const uint8_t* pattern, const uint8_t* name) {
  for (int i = 0; i < zebNameLength; ++i) {
    if (pattern[i] != '?' && ((pattern[i] ^ name[i]) & 0x7F) != 0) return false;
  }
  return true;
}

bool sameName(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < zebNameLength; ++i) {
    if (((a[i] ^ b[i]) & 0x7F) != 0) return false;
  }
  return true;
}

bool hasWildcard(const uint8_t* pattern) {
  for (int i = 0; i < zebNameLength; ++i) {
    if (pattern[i] == '?') return true;
  }
  return false;
}

bool holdableName(const uint8_t* name) {
  constexpr char refused[] = "<>.,;:=?*[]|";
  for (int i = 0; i < zebNameLength; ++i) {
    const uint8_t c = name[i];
    // An attribute bit lifts a byte above 0x7E, so a raw entry name with attributes set is
    // refused.
    if (c < 0x20 || c > 0x7E) return false;
    for (const char r : refused) {
      if (r != 0 && c == static_cast<uint8_t>(r)) return false;
    }
  }
  return true;
}

bool isBlankName(const uint8_t* pattern) {
  for (int i = 0; i < zebNameLength; ++i) {
    if ((pattern[i] & 0x7F) != ' ') return false;
  }
  return true;
}

void makeDisplayName(const uint8_t* name, char* text) {
  int n = 0;
  for (int i = 0; i < zebNameLength; ++i) {
    if (i == typeStart && name[typeStart] != ' ') text[n++] = '.';
    // Masking shows the type byte 0xD4, a read-only T, as T.
    if (name[i] != ' ') text[n++] = static_cast<char>(name[i] & 0x7F);
  }
  text[n] = 0;
}

uint8_t entryAttributes(const uint8_t* name) {
  uint8_t attributes = 0;
  if (name[typeStart] & attributeBit) attributes |= attrReadOnly;
  if (name[typeStart + 1] & attributeBit) attributes |= attrSystem;
  return attributes;
}

}  // namespace zebsh
