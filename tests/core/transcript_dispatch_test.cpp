// Dispatch as typed at the console: the table and its listing, missing arguments, drive
// changes, words that are no command, and the split of a line into several commands.
#include <gtest/gtest.h>

#include "shell/shell_state.h"
#include "transcript.h"

namespace zebsh::testing {
namespace {

const std::string verLine = "Tarvex Vela Release 6.0\r\r\n";
const std::string unknown = "Kommando findes ikke\r\n";  // the cycle ends the owed line

TEST(DispatchTranscript, TheListingShowsTheListedRowsEightToALine) {
  ShellHarness harness;
  const std::string listing =
      "Indbyggede kommandoer:\r\r\n"
      "break     chdir     cd        copy      date      del       dir       delq\r\r\n"
      "era       eraq      erase     mkdir     md        more      path      prompt\r\r\n"
      "rename    ren       rmdir     rd        time      type      ver       vol\r\r\n"
      "user      bruger    cls       echo      exit      pause     set       \r\n";
  const std::vector<Step> steps = {{"?", listing}, {"?anything", listing}};
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(DispatchTranscript, WordsMissingArgumentsAndTheUnknown) {
  ShellHarness harness;
  const std::vector<Step> steps = {
      {"VER", verLine},
      {"Ver", verLine},
      {"ver/x", verLine},  // the word ends at the first character that is not a name character
      {"directory", unknown},
      {"verify", unknown},
      {"copy", "Filnavn(e) mangler\r\n"},
      {"type   ", "Filnavn(e) mangler\r\n"},
      {"md", "Katalogsti mangler\r\n"},
      {"rd", "Katalogsti mangler\r\n"},
      {"if", "Syntaks fejl\r\n"},
      {"for", "Syntaks fejl\r\n"},
      {"goto", "Syntaks fejl\r\n"},
      {"batch", "Filnavn(e) mangler\r\n"},
      {".profile", ""},
      {"*.*", ""},
      {"=x", ""},
      {"<in", "Fil ikke fundet\r\n"},  // a redirection, taken before the command is looked at
      {"rem a comment", ""},
      {"\\bin\\tool", unknown},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(DispatchTranscript, BatchControlCommandsAtTheConsole) {
  ShellHarness harness;
  harness.writeHostFile('C', "job.com", "");
  const std::vector<Step> steps = {
      {"batch nosuch", unknown},
      {"call job", unknown},  // found, but not a batch file
      {"goto x", ""},         // GOTO and SHIFT act only inside a batch file
      {"shift", ""},
      {"if x==x ver", verLine},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(DispatchTranscript, BareDriveNamesChangeTheDrive) {
  ShellHarness harness;
  harness.addDosDrive('B');
  const std::string promptB = "(ZEB) 0B:\\>";
  const std::vector<Step> steps = {
      {"b:", ""},
      {"C: ver", "", promptB},  // only the drive changes; the rest is not looked at
      {"B:", ""},
      {"c:", "", promptB},
      {"d:", "Ulovlig diskbetegnelse\r\n"},
      {"1:", "Ulovlig diskbetegnelse\r\n"},
      {"bb:", unknown},
      {"b:\\", unknown},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(DispatchTranscript, ALineSplitsIntoCommandsThatAreEchoedAfterTheFirst) {
  ShellHarness harness;
  const std::vector<Step> steps = {
      {"ver!ver", verLine + defaultPrompt + "ver\r\n" + verLine},
      {"ver // ver", verLine + defaultPrompt + "ver\r\n" + verLine},
      {"echo \"a!b\"", "\"a!b\"\r\n"},
      {"xyz!!ver", unknown + defaultPrompt + "\r\n" + defaultPrompt + "ver\r\n" + verLine},
      {":label!ver", defaultPrompt + "ver\r\n" + verLine},  // the label is read over unechoed
      {":abc", ""},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(DispatchTranscript, CtrlCWhileTypingDropsTheLineAndShowsAFreshPrompt) {
  ShellHarness harness;
  const RunResult result = harness.run("",
                                       "ver!ver\x03"
                                       "exit\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, banner + defaultPrompt + "ver!ver^C\r\n" + defaultPrompt + typedLine("exit"));
  EXPECT_EQ(shell.lastReturnCode, 0) << "the interruption is forgotten at the next turn";
}

}  // namespace
}  // namespace zebsh::testing
