// Placeholder until this command family is built; its owner replaces this file.
#include "commands/commands.h"

namespace zebsh {
void dirCommand(char*, char*) {}
}  // namespace zebsh
namespace zebsh { void pagedNewline() {} }
