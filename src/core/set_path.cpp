// SET and PATH: the commands that show and change the environment block.
#include "core/set_path.h"

#include <cstring>
#include <string>

#include "commands/commands.h"
#include "console/messages.h"
#include "console/parsing.h"
#include "fs/error_codes.h"
#include "shell/arena.h"
#include "shell/environment.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

void listEnvironment() {
  // Each entry is fetched into the scratch area and printed before the next is fetched.
  for (uint16_t index = 0; getEnvEntry(index, arenaScratch(), arenaScratchAvailable()) == 0; ++index) {
    printLine(arenaScratch());
  }
}

}  // namespace

int setEnvVar(const char* name, const char* value) {
  if (removeEnvVar(name) == -1) {
    printFormatted("Fejl i environment");
    shell.newlineOwed = true;
    return badEnvironment;
  }
  if (*value == '\0') return 0;
  const EnvironmentEntry entry(name, value);
  if (appendEnvVar(entry.text()) == 1) {
    // The old value is gone as well: the variable is now absent.
    printFormatted("For lidt plads i environment");
    shell.newlineOwed = true;
    return notEnoughMemory;
  }
  return 0;
}

void setCommand(char* argument, char*) {
  if (*argument == '\0') {
    listEnvironment();
    return;
  }
  char* equals = std::strchr(argument, '=');
  if (equals == nullptr || equals == argument) {
    reportSyntaxError();
    return;
  }
  // Only the name is upper-cased; blanks on either side of "=" belong to the name or the value.
  toUpperText(argument, equals);
  const std::string name(argument, equals + 1);
  setEnvVar(name.c_str(), equals + 1);
}

void pathCommand(char* argument, char*) {
  removeBlanks(argument);
  if (*argument == '\0') {
    if (getEnvVar("PATH=", arenaScratch(), arenaScratchAvailable()) >= 0) {
      printString("PATH=");
      printString(arenaScratch());
    } else {
      printFormatted(directoryMissing);
    }
    shell.newlineOwed = true;
    return;
  }
  char* list = argument;
  if (*list == '=' || *list == ';') ++list;
  toUpperText(list);
  setThroughSetCommand("PATH=", list);
}

void setThroughSetCommand(const char* nameWithEquals, const char* value) {
  const EnvironmentEntry entry(nameWithEquals, value);
  setCommand(entry.text(), entry.text());
}

}  // namespace zebsh
