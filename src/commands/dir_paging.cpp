// The paged line end of DIR, TYPE and MORE.
#include "commands/dir_paging.h"

#include "commands/commands.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {

// The line end is written before the pause, so a full screen holds screenLines - 1 lines of
// output and the pause message on the last line.
void pagedNewline(bool pause) {
  printNewline();
  if (countLineEnd(pause)) pauseAtFullScreen();
}

bool countLineEnd(bool pause) { return pause && --shell.linesLeft <= 0; }

void pauseAtFullScreen() {
  char noArgument[1] = {};
  pauseCommand(noArgument, noArgument);
  shell.linesLeft = screenLines - 1;
}

}  // namespace zebsh
