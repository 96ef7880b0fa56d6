// Placeholder until this command family is built; its owner replaces this file.
#include "commands/commands.h"

namespace zebsh {
void deleteCommand(char*, char*) {}
void deleteQueryCommand(char*, char*) {}
}  // namespace zebsh
