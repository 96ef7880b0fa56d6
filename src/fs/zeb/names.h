// File names as a ZEB directory entry holds them: 8 name and 3 type characters, blank-padded,
// with bit 7 of the type's first two bytes used as the read-only and system attributes.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr int zebNameLength = 11;
constexpr int displayNameSize = 13;  // NAME.EXT and its NUL

// The 11-character pattern of a name as typed: "*" fills the rest of its part with "?", a
// point ends the name part, an empty text gives eleven "?"; a blank or ";" (a password
// follows) ends the text.
void makeSearchName(const char* text, uint8_t* pattern);
// Each position: "?" in the pattern, or equal with bit 7 of both cleared.
bool matchName(const uint8_t* pattern, const uint8_t* name);
// Both names equal with bit 7 of both cleared ("?" is an ordinary character here).
bool sameName(const uint8_t* a, const uint8_t* b);
bool hasWildcard(const uint8_t* pattern);
// A name of blanks only (the text had none): no one could type it or find it again.
bool isBlankName(const uint8_t* pattern);
// Every character a name the layer writes may hold: printable 7-bit, none of the separators
// and wildcards of typed names. Blanks pad the parts and wildcards are refused on their own.
bool holdableName(const uint8_t* name);
// NAME.EXT with blanks dropped, written into displayNameSize bytes.
void makeDisplayName(const uint8_t* name, char* text);
// attrReadOnly and attrSystem from the attribute bits of the type.
uint8_t entryAttributes(const uint8_t* name);

}  // namespace zebsh
