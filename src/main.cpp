// The program: the Linux platform with the shell started on it. Only here do the two meet.
#include "core/startup.h"
#include "platform/platform.h"

namespace {

void startShell(const char* commandTail) {
  zebsh::resetShellState();
  zebsh::programStart(commandTail);
}

}  // namespace

int main(int argc, char** argv) { return zebsh::platform::runProgram(argc, argv, startShell); }
