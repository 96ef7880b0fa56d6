// The fixed screen that DIR, TYPE and MORE page on (pagedNewline itself is in commands.h).
#pragma once

#include <cstdint>

namespace zebsh {

constexpr int16_t screenLines = 24;

// The two halves of pagedNewline, for a caller that writes its line ends itself: a line end
// counted against the screen (true when paging and the screen is now full), and the pause
// that is then due, which starts the count again.
bool countLineEnd(bool pause);
void pauseAtFullScreen();

}  // namespace zebsh
