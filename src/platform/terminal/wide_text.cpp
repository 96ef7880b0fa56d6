/*
 * Converts text between terminal bytes and wide characters, keeping bytes the locale cannot
 * decode. put gathers bytes until they form a character, and flush releases an unfinished
 * remainder, so wideOfBytes has to end with flush or a truncated last character would vanish.
 * bytesOfWide undoes both outcomes.
 */
#include "platform/terminal/wide_text.h"

#include <climits>

namespace zebsh::platform {
namespace {

// Private-use characters that stand for the bytes 80h to FFh the locale cannot read.
constexpr wchar_t standInBase = 0xF700;

wchar_t standInFor(unsigned char byte) { return static_cast<wchar_t>(standInBase + byte); }

bool isStandIn(wchar_t c) { return c >= standInBase + 0x80 && c <= standInBase + 0xFF; }

}  // namespace

void WideDecoder::put(unsigned char byte, std::wstring& out) {
  if (pending_.empty() && byte < 0x80) {
    out.push_back(static_cast<wchar_t>(byte));
    return;
  }
  pending_.push_back(static_cast<char>(byte));
  wchar_t c = 0;
  // The whole of pending_ is decoded afresh at each call, so the trial runs on a copy; advancing
  // state_ too would count the earlier bytes twice.
  std::mbstate_t trial = state_;
  const std::size_t used = std::mbrtowc(&c, pending_.data(), pending_.size(), &trial);
  if (used == static_cast<std::size_t>(-2)) return;  // more bytes to come
  if (used == static_cast<std::size_t>(-1) || isStandIn(c)) {
    flush(out);
    return;
  }
  out.push_back(c);
  pending_.clear();
  state_ = std::mbstate_t{};
}

void WideDecoder::flush(std::wstring& out) {
  // In UTF-8, C3h followed by 41h is no character and gives F7C3h and a plain A.
  for (const char b : pending_) {
    const auto byte = static_cast<unsigned char>(b);
    out.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : standInFor(byte));
  }
  pending_.clear();
  state_ = std::mbstate_t{};
}

std::wstring wideOfBytes(const std::string& bytes) {
  WideDecoder decoder;
  std::wstring out;
  for (const char b : bytes) decoder.put(static_cast<unsigned char>(b), out);
  decoder.flush(out);
  return out;
}

std::string bytesOfWide(const wchar_t* begin, const wchar_t* end) {
  std::string out;
  char buffer[MB_LEN_MAX];
  for (const wchar_t* p = begin; p != end; ++p) {
    const wchar_t c = *p;
    if (isStandIn(c)) {
      out.push_back(static_cast<char>(c - standInBase));
      continue;
    }
    std::mbstate_t state{};
    const std::size_t made = std::wcrtomb(buffer, c, &state);
    if (made == static_cast<std::size_t>(-1)) continue;  // not from the terminal: no bytes
    out.append(buffer, made);
  }
  return out;
}

std::string bytesOfWide(const std::wstring& text) {
  return bytesOfWide(text.data(), text.data() + text.size());
}

}  // namespace zebsh::platform
