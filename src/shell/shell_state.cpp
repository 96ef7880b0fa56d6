#include "shell/shell_state.h"

namespace zebsh {

ShellState shell;

}  // namespace zebsh
