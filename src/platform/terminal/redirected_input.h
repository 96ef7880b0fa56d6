// Keys and lines of the console services when standard input is redirected: handle 0 leads to
// a file or to a device other than the console (a "<" file, a pipe file, NUL, AUX). As in DOS,
// those services then read handle 0 and echo through handle 1, so that the answers to DATE,
// TIME and the questions of DEL and COPY can come from a file or a pipe.
#pragma once

#include <cstddef>
#include <string>

#include "host/dos_services.h"

namespace zebsh::platform {

class RedirectedInput {
 public:
  explicit RedirectedInput(host::DosServices& dos) : dos_(dos) {}

  // The next byte; -1 at the end of the input: nothing left to read, or the Ctrl-Z with which
  // a device says its text has ended.
  int readByte();
  // A line as DOS reads one from a file: up to its CR (the LF of a CR LF goes with it), up to a
  // Ctrl-C (interrupted is set), or up to the end of the input, which ends the line there.
  // Beyond max characters further ones are dropped until the line ends. The line and its CR
  // are echoed.
  void readLine(std::string& line, std::size_t max, bool& interrupted);
  void echo(const std::string& text);

 private:
  bool fromDevice();

  host::DosServices& dos_;
};

}  // namespace zebsh::platform
