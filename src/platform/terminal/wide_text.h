// The line editor works in wide characters; the shell in the bytes the terminal sent. Bytes
// become characters by the locale (so that "é" in a UTF-8 terminal is one character to edit),
// and a byte that is no character of the locale becomes a private character that stands for
// it. Back to bytes, every character gives exactly the bytes it came from.
#pragma once

#include <cwchar>
#include <string>

namespace zebsh::platform {

// Decodes bytes as they arrive, one at a time.
class WideDecoder {
 public:
  // Takes one byte; the characters it completes are appended to out.
  void put(unsigned char byte, std::wstring& out);
  // The bytes of a character cut short, each as the character that stands for it.
  void flush(std::wstring& out);

 private:
  std::string pending_;
  std::mbstate_t state_{};
};

std::wstring wideOfBytes(const std::string& bytes);
std::string bytesOfWide(const std::wstring& text);
std::string bytesOfWide(const wchar_t* begin, const wchar_t* end);

}  // namespace zebsh::platform
