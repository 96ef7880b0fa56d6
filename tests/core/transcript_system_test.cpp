// VER, CLS, BREAK and USER/BRUGER as typed at the console.
#include <gtest/gtest.h>

#include "transcript.h"

namespace zebsh::testing {
namespace {

TEST(VerTranscript, ReleaseFromTheVariableAndTheEditionFromTheHost) {
  struct Case {
    std::vector<std::string> environment;
    uint16_t edition;
    std::string line;
  };
  const Case cases[] = {
      {{"VER=6.0"}, 1, "Tarvex Vela Release 6.0\r\r\n"},
      {{"VER=6.1 beta"}, 0, "Tarvex Orto Release 6.1 beta\r\r\n"},
      {{"X=1"}, 1, "Tarvex Vela Release \r\r\n"},
  };
  // The edition selects the name, 1 for Vela and 0 for Orto. The text of VER is copied as it
  // stands, and without the variable nothing follows "Release ".
  for (const Case& c : cases) {
    ShellHarness harness;
    harness.config().environment = c.environment;
    harness.config().edition = c.edition;
    EXPECT_EQ(harness.command("ver"), c.line);
  }
}

TEST(ClsTranscript, SendsTheDefaultOrTheDecodedVariable) {
  ShellHarness harness;
  // The expected string is written in two pieces because E is a hex digit and would otherwise be
  // taken into the \x1b escape.
  EXPECT_EQ(harness.command("cls"),
            "\x1b"
            "E");
  // The doubled backslashes put a literal \033 into the variable. CLS itself must decode these
  // four characters, octal 33, into the escape character 0x1b.
  harness.config().environment = {"$CLS=\\033[2J\\033[H"};
  EXPECT_EQ(harness.command("cls"), "\x1b[2J\x1b[H");
}

TEST(BreakTranscript, ShowsAndSetsTheSetting) {
  ShellHarness harness;
  const std::string on = "BREAK er on\r\r\n";
  const std::string off = "BREAK er off\r\r\n";
  const std::string refused = "Angiv ON eller OFF\r\r\n";
  // Blanks inside the argument are ignored, so "o f f" is OFF, but "on off" matches neither word.
  // A bare equals sign is refused instead of showing the state. The last row shows that the
  // refusals left the setting on.
  const std::vector<Step> steps = {
      {"break", on}, {"BREAK OFF", ""},      {"break", off},       {"break=ON", ""},
      {"break", on}, {"break o f f", ""},    {"break", off},       {"BREAK = on", ""},
      {"break", on}, {"BREAK ONX", refused}, {"break =", refused}, {"break on off", refused},
      {"break", on},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(UserTranscript, NumbersFromZeroToFifteenAndThePromptShowsThem) {
  ShellHarness harness;
  const auto is = [](int n) { return "Brugernummer er " + std::to_string(n) + "\r\r\n"; };
  const std::string refused = "Fejl i brugernummer\r\r\n";
  const auto prompt = [](int n) { return "(ZEB) " + std::to_string(n) + "C:\\>"; };
  // Each prompt shows the number left by the step before it, so a row's prompt and its answer can
  // differ. A refusal keeps the old number and still reports it: 16 is refused and 15 remains.
  // Text after the number, even a blank, is refused. For 65541 the result is 65541 - 65536 = 5.
  const std::vector<Step> steps = {
      {"user", is(0)},
      {"user 15", is(15)},
      {"user 16", refused + is(15), prompt(15)},
      {"user -3", is(3), prompt(15)},  // what stands before the number is skipped
      {"user U7", is(7), prompt(3)},
      {"user 7X", refused + is(7), prompt(7)},
      {"user 7 ", refused + is(7), prompt(7)},
      {"user 65541", is(5), prompt(7)},  // the number is read modulo 65536
      {"bruger 9", is(9), prompt(5)},
      {"user x", refused + is(9), prompt(9)},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps, prompt(9)));
}

}  // namespace
}  // namespace zebsh::testing
