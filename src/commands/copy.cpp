// Placeholder until this command family is built; its owner replaces this file.
#include "commands/commands.h"

namespace zebsh {
void copyCommand(char*, char*) {}
}  // namespace zebsh
