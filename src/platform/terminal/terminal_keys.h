// The keys of a terminal, told apart from the byte sequences it sends: the DOS editing keys
// (F1 to F6, Insert, Esc) and the cursor keys the line editor knows. Any other sequence (F7 and
// up, Page Up, keys with Shift, Alt or Ctrl held) is no key of ours and is dropped whole, so
// that no part of it ever reaches the line as text.
#pragma once

#include <string>

namespace zebsh::platform {

enum class TerminalKey {
  text,  // a byte to insert or a control key: the sequence itself
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  insert,
  escape,  // Esc alone
  up,
  down,
  left,
  right,
  home,
  end,
  deleteKey,
  unknown,  // a sequence of another key: dropped
};

// The key an escape sequence stands for (it starts with ESC); unknown for others.
TerminalKey keyOfSequence(const std::string& sequence);

// Where a sequence that starts with ESC ends: true when sequence (as read so far) is whole, so
// that no further byte belongs to it.
bool sequenceComplete(const std::string& sequence);

}  // namespace zebsh::platform
