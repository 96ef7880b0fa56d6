// SET and PATH, and what PATH and PROMPT share with SET: storing a variable with SET's messages.
#pragma once

namespace zebsh {

// Sets (or with an empty value removes) NAME=value, printing "Fejl i environment" or "For lidt
// plads i environment" as SET does; 0, or the ErrorCode of the message (-10, -8).
int setEnvVar(const char* name, const char* value);

// Builds NAME=value on the stack and hands it to SET, as PATH and PROMPT do: the name is
// upper-cased there, and an empty value removes the variable.
void setThroughSetCommand(const char* nameWithEquals, const char* value);

}  // namespace zebsh
