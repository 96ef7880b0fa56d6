// The command line of zebsh: zebsh [options] [--] [command tail].
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zebsh::platform {

struct CommandLine {
  PlatformConfig config;
  std::string tail;  // the DOS command tail: the words after the options, joined with blanks
  bool currentGiven = false;
  bool clockGiven = false;
  LocalTime clockStart;
  std::string text;  // what --help, --version or --formats print (then nothing runs)
  std::string imageToMake, imageFormat, imageLabel;
  ZebGeometry imageGeometry;  // what --format gives, settings included
  bool imageNoStamps = false;
  bool errorExit = false;             // a run that reported a failure ends with status 1
  std::string imageToCheck;           // --check IMAGE[,settings]: report on it and end
  std::vector<std::string> warnings;  // for standard error before the shell starts
};

// Fills line from the arguments; an empty string, or the message for a bad command line.
std::string parseCommandLine(int argc, const char* const* argv, CommandLine& line);

// $XDG_DATA_HOME/zebsh, else ~/.local/share/zebsh: the default A: image, history, PRN and AUX.
std::string userDataDirectory();

}  // namespace zebsh::platform
