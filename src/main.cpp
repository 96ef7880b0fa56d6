#include "platform/platform.h"

int main(int argc, char** argv) { return zebsh::platform::runProgram(argc, argv); }
