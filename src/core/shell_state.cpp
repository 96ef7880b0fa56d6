/*
 * Holds the shared shell state and resets it with its subsystems.
 */
#include "core/shell_state.h"

#include "core/arena.h"
#include "fs/file_access.h"

namespace zebsh {

ShellState shell;

void resetShellState() {
  shell = ShellState{};
  resetArena();
  resetFileAccess();
}

}  // namespace zebsh
