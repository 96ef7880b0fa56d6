// The template of DOS line editing: the previous line, and a place in it that moves on as the
// line is typed. F1 copies one character of the template from that place, F2 x copies up to the
// next x, F3 the rest; F4 x skips up to the next x. A character typed steps over one character
// of the template, except in insert mode; a character rubbed out steps back.
#pragma once

#include <string>

namespace zebsh::platform {

class LineTemplate {
 public:
  // A fresh line on this template: the place at its start, insert mode off.
  void start(std::wstring text);
  const std::wstring& text() const { return text_; }

  // What the key puts into the line; the place moves past it.
  std::wstring copyOne();
  std::wstring copyUpTo(wchar_t stop);
  std::wstring copyRest();
  void skipUpTo(wchar_t stop);

  void typed();
  void rubbedOut();
  void toggleInsert() { insert_ = !insert_; }
  bool inserting() const { return insert_; }

 private:
  // Where the next stop character lies after the place; npos when it does not.
  std::size_t nextStop(wchar_t stop) const;

  std::wstring text_;
  std::size_t place_ = 0;
  bool insert_ = false;
};

}  // namespace zebsh::platform
