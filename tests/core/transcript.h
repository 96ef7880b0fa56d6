// Console sessions through the in-process harness: each step is a line typed at the prompt and
// what the shell answers, so a whole session compares as one transcript.
#pragma once

#include <string>
#include <vector>

#include "support/shell_harness.h"

namespace zebsh::testing {

inline const std::string defaultPrompt = "(ZEB) 0C:\\>";

// The banner's second line, and the whole banner of a shell on a host that sets VER=6.0.
inline const std::string bannerSecondLine =
    "Kommandofortolker med f{lles kommandoer til DOS- og ZEB-diske\r\n";
inline const std::string banner = "Tarvex Vela Release 6.0\r\r\n" + bannerSecondLine;

struct Step {
  std::string typed;
  std::string answer;                  // everything the shell writes up to the next prompt
  std::string prompt = defaultPrompt;  // shown before the line ("" while echo is off)
  std::string keys = {};               // typed after the line, read as single keys (no echo)
};

// The console echoes a typed line with its carriage return; the shell then ends the line.
inline std::string typedLine(const std::string& line) { return line + "\r\r\n"; }

// What a session of these steps, ended by "exit" at finalPrompt, shows after the banner.
inline std::string transcriptOf(const std::vector<Step>& steps,
                                const std::string& finalPrompt = defaultPrompt) {
  std::string text;
  for (const Step& step : steps) text += step.prompt + typedLine(step.typed) + step.answer;
  return text + finalPrompt + typedLine("exit");
}

// Starts the shell without a tail, types the steps and then "exit"; the output comes back
// without the banner.
inline RunResult runSession(ShellHarness& harness, const std::vector<Step>& steps) {
  std::string input;
  for (const Step& step : steps) input += step.typed + "\r" + step.keys;
  RunResult result = harness.run("", input + "exit\r");
  const std::size_t bannerEnd = result.output.find(bannerSecondLine);
  if (bannerEnd != std::string::npos) result.output.erase(0, bannerEnd + bannerSecondLine.size());
  return result;
}

}  // namespace zebsh::testing
