// Argument, switch and file-name parsing shared by every command, and the terminal control
// strings taken from the environment. All operations work on 8-bit characters; only the ASCII
// letters have case, and a blank is a space or a tab.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/digits.h"

namespace zebsh {

constexpr int pathTokenMax = 66;
constexpr char passwordSeparator = ';';
// The longest name part applyWildcardName takes as a pattern.
constexpr int wildcardPatternMax = 13;

// Inline: every byte of every command line passes through these.
inline char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
inline char toUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
// The letters of a NUL-terminated text, or of [begin, end), changed in place.
void toLowerText(char* text);
void toUpperText(char* text);
void toUpperText(char* begin, const char* end);
inline bool isBlankChar(char c) { return c == ' ' || c == '\t'; }
// Above 20h (bytes from 80h up included) and not one of * ? \ . : ; , = + < > | / " [ ].
bool isNameChar(char c);
// A name character, the path separator, "." or ":".
bool isPathChar(char c);

char* skipBlanks(char* p);
const char* skipBlanks(const char* p);
void removeBlanks(char* s);
// Skips everything up to the next digit and reads the run of digits (wrapping modulo 65536);
// false, with value 0, when the text ends first. The cursor is left after the digits.
bool parseDecimal(uint16_t& value, const char*& cursor);
bool parseDecimal(uint16_t& value, char*& cursor);
bool hasWildcard(const char* s);
// Just after the last ":" or path separator, or path itself.
char* fileNamePart(char* path);
const char* fileNamePart(const char* path);
// path up to and including its last ":" or path separator; dest holds strlen(path) + 1 bytes.
void directoryPart(const char* path, char* dest);
// Sets shell.parsedDrive from a "X:" prefix (or to the current drive) and returns the text
// after the prefix.
char* splitDrive(char* p);

// Sets bit i of mask for each letters[i] typed after the switch character and erases it from
// text. An unknown letter is refused with "Fejl i parameter: '/x'" (result -1) unless tolerant.
int parseSwitches(char* text, const char* letters, uint16_t& mask, bool tolerant);
// Copies one path token (with its ";password") from src to dest and returns the position after
// it. dest holds at least pathTokenMax + 1 bytes; a longer token abandons the command with
// NameTooLong.
char* scanPathToken(char* dest, char* src, bool allowWildcards);
// Completes spec into a search pattern ("*.*" for a drive, a directory or a trailing
// separator) and checks that it matches. 0, or -1 after the message. spec holds at least
// pathTokenMax + 5 bytes; a spec longer than pathTokenMax abandons the command with NameTooLong.
int prepareSearchSpec(char* spec, uint16_t attributes, bool mustMatch);
// Rewrites target's name part from its wildcard pattern and source's name. target is a buffer
// of targetSize bytes. A pattern longer than wildcardPatternMax, or a result that would not fit
// the buffer, abandons the command with NameTooLong and leaves target unchanged.
void applyWildcardName(const char* source, char* target, std::size_t targetSize);

// variableName includes the "=" ("$CLS="). The variable's value with its escapes decoded, or
// defaultText when the variable is not set.
void emitControlSequence(const char* variableName, const char* defaultText);
// Writes text with backslash escapes decoded: up to three octal digits make one byte; a
// backslash before any other character just drops.
void writeEscapedText(const char* text);

}  // namespace zebsh
