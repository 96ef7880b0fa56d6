// The dispatcher of the built-in commands, which the shell core defines: IF runs the command it
// chose through it, so that command may be any built-in command or a drive change.
#pragma once

namespace zebsh {

void dispatchCommand(char* command);

}  // namespace zebsh
