/*
 * Shares one unowned global pointer; each lend replaces the last.
 */
#include "host/command_line_assist.h"

namespace zebsh::host {
namespace {
CommandLineAssist* lentAssist = nullptr;
}  // namespace

// Pass null before the assist is destroyed, or the pointer dangles.
void lendCommandLineAssist(CommandLineAssist* assist) { lentAssist = assist; }
CommandLineAssist* commandLineAssist() { return lentAssist; }

}  // namespace zebsh::host
