// Placeholder until this command family is built; its owner replaces this file.
#include "commands/commands.h"

namespace zebsh {
void changeDirectoryCommand(char*, char*) {}
void makeDirectoryCommand(char*, char*) {}
void removeDirectoryCommand(char*, char*) {}
void volCommand(char*, char*) {}
}  // namespace zebsh
