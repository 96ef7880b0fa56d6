#include "platform/terminal/terminal_keys.h"

#include <map>

namespace zebsh::platform {

TerminalKey keyOfSequence(const std::string& sequence) {
  // xterm and its kin (tmux, screen, VTE) and the Linux console.
  static const std::map<std::string, TerminalKey> keys = {
      {"\033OP", TerminalKey::f1},      {"\033[11~", TerminalKey::f1}, {"\033[[A", TerminalKey::f1},
      {"\033OQ", TerminalKey::f2},      {"\033[12~", TerminalKey::f2}, {"\033[[B", TerminalKey::f2},
      {"\033OR", TerminalKey::f3},      {"\033[13~", TerminalKey::f3}, {"\033[[C", TerminalKey::f3},
      {"\033OS", TerminalKey::f4},      {"\033[14~", TerminalKey::f4}, {"\033[[D", TerminalKey::f4},
      {"\033[15~", TerminalKey::f5},    {"\033[[E", TerminalKey::f5},  {"\033[17~", TerminalKey::f6},
      {"\033[2~", TerminalKey::insert}, {"\033[A", TerminalKey::up},   {"\033OA", TerminalKey::up},
      {"\033[B", TerminalKey::down},    {"\033OB", TerminalKey::down}, {"\033[C", TerminalKey::right},
      {"\033OC", TerminalKey::right},   {"\033[D", TerminalKey::left}, {"\033OD", TerminalKey::left},
      {"\033[H", TerminalKey::home},    {"\033OH", TerminalKey::home}, {"\033[1~", TerminalKey::home},
      {"\033[7~", TerminalKey::home},   {"\033[F", TerminalKey::end},  {"\033OF", TerminalKey::end},
      {"\033[4~", TerminalKey::end},    {"\033[8~", TerminalKey::end}, {"\033[3~", TerminalKey::deleteKey},
  };
  const auto found = keys.find(sequence);
  return found != keys.end() ? found->second : TerminalKey::unknown;
}

bool sequenceComplete(const std::string& sequence) {
  if (sequence.size() < 2) return false;
  const char second = sequence[1];
  if (second == 'O') return sequence.size() >= 3;
  if (second != '[') return true;  // ESC and one more key: Alt held with it
  if (sequence.size() < 3) return false;
  if (sequence.size() == 3 && sequence[2] == '[') return false;  // the Linux console's F1 to F5
  if (sequence[2] == '[') return sequence.size() >= 4;
  // Parameters and intermediates up to a final byte from 40h to 7Eh.
  const auto last = static_cast<unsigned char>(sequence.back());
  return last >= 0x40 && last <= 0x7E;
}

}  // namespace zebsh::platform
