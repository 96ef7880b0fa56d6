/*
 * Copies and skips through a template by one shared position, place_, which start resets and the
 * other calls move, so the editing keys can be mixed within a line.
 */
#include "platform/terminal/line_template.h"

namespace zebsh::platform {

void LineTemplate::start(std::wstring text) {
  text_ = std::move(text);
  place_ = 0;
  insert_ = false;
}

std::wstring LineTemplate::copyOne() {
  if (place_ >= text_.size()) return {};
  return text_.substr(place_++, 1);
}

std::size_t LineTemplate::nextStop(wchar_t stop) const {
  // The search starts one past the place, so a match at the place itself does not count: in "abca"
  // at place 0, stop 'a' gives 3.
  if (place_ + 1 >= text_.size()) return std::wstring::npos;
  return text_.find(stop, place_ + 1);
}

std::wstring LineTemplate::copyUpTo(wchar_t stop) {
  const std::size_t at = nextStop(stop);
  // Without a match the place stays put.
  if (at == std::wstring::npos) return {};
  std::wstring copied = text_.substr(place_, at - place_);
  place_ = at;
  return copied;
}

std::wstring LineTemplate::copyRest() {
  if (place_ >= text_.size()) return {};
  std::wstring copied = text_.substr(place_);
  place_ = text_.size();
  return copied;
}

void LineTemplate::skipUpTo(wchar_t stop) {
  const std::size_t at = nextStop(stop);
  if (at != std::wstring::npos) place_ = at;
}

void LineTemplate::typed() {
  if (!insert_ && place_ < text_.size()) ++place_;
}

void LineTemplate::rubbedOut() {
  if (place_ > 0) --place_;
}

}  // namespace zebsh::platform
