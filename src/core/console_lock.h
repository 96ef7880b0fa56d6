// The single-console token: a host queue named DOzod that holds one message. The shell that
// has taken it runs; a shell on another console finds the queue empty and is refused.
#pragma once

#include <cstdint>

namespace zebsh {

// Opens the disk lock queue and takes the token (making the queue when no shell has run
// since the host started). 0 when the token is now held.
uint16_t takeConsoleLock();
// Puts the token back, so that another console may start the shell.
void releaseConsoleLock();

}  // namespace zebsh
