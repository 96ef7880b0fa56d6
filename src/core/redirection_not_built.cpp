// Placeholder until redirection and pipes are built: commands run with the shell's own standard
// input and output, "<" and ">" stay in the command text, and "|" only separates two commands.
#include "core/redirection.h"

namespace zebsh {

int applyRedirection(char*) { return 0; }
void restoreRedirection() {}

}  // namespace zebsh
