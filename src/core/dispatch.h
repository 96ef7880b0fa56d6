// The built-in command table and the dispatcher: the first word of a command picks its row;
// a bare drive name changes the drive; anything else is not a command of this shell.
#pragma once

#include "commands/commands.h"

namespace zebsh {

constexpr int commandWordMax = 8;

struct CommandEntry {
  const char* name;  // lower case, at most commandWordMax characters
  CommandHandler handler;
  const char* missingArgumentMessage;  // printed instead of running the handler, or null
  bool listed;                         // shown by "?"
};

// The 38 rows in the order of the "?" listing.
extern const CommandEntry commandTable[];
extern const int commandTableSize;

// The row of a lower-case command word (its first commandWordMax characters count), or null.
const CommandEntry* findCommand(const char* word);

// Runs one command (its leading blanks already skipped).
void dispatchCommand(char* command);

}  // namespace zebsh
