// Argument, switch and file-name parsing shared by every command, and the terminal control
// strings taken from the environment.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr int pathTokenMax = 66;
constexpr char passwordSeparator = ';';

char toLowerAscii(char c);
char toUpperAscii(char c);
bool isDecimalDigit(char c);
bool isNameChar(char c);
bool isPathChar(char c);

char* skipBlanks(char* p);
const char* skipBlanks(const char* p);
void removeBlanks(char* s);
bool parseDecimal(uint16_t& value, const char*& cursor);
bool hasWildcard(const char* s);
char* fileNamePart(char* path);
const char* fileNamePart(const char* path);
void directoryPart(const char* path, char* dest);
char* splitDrive(char* p);

int parseSwitches(char* text, const char* letters, uint16_t& mask, bool tolerant);
// dest holds at least pathTokenMax + 1 bytes.
char* scanPathToken(char* dest, char* src, bool allowWildcards);
// spec holds at least pathTokenMax + 5 bytes.
int prepareSearchSpec(char* spec, uint16_t attributes, bool mustMatch);
void applyWildcardName(const char* source, char* target);

void emitControlSequence(const char* variableName, const char* defaultText);
void writeEscapedText(const char* text);

}  // namespace zebsh
