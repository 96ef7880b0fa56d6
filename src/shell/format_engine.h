// The formatter's engine, shared by printFormatted (console, in pieces) and formatToBuffer
// (a caller's buffer, cut to fit). It produces bytes one at a time into a sink, so neither
// caller can be written past: each sink decides what to do when its room runs out.
#pragma once

#include <span>

#include "shell/output.h"

namespace zebsh {

class FormatSink {
 public:
  virtual ~FormatSink() = default;
  virtual void put(char c) = 0;
};

// Directives: %[-][0][width|*][.precision|.*][l]conversion with the conversions d u x X s c;
// any other conversion character consumes one argument and is printed itself. Every line
// feed (in the format and in the produced text) goes out as carriage return and line feed.
// Arguments missing at the end read as 0 (numbers) and as the empty string (strings).
void formatText(const char* format, std::span<const FmtArg> args, FormatSink& sink);

}  // namespace zebsh
