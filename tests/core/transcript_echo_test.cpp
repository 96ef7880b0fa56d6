// ECHO's blank rules, PAUSE's single key and REM at the console.
#include <gtest/gtest.h>

#include "transcript.h"

namespace zebsh::testing {
namespace {

const std::string pauseShown = "Tryk p} en tast n}r du er klar . . .\r" + std::string(36, ' ') + "\r";

TEST(EchoTranscript, StateTextAndTheBlankAfterTheWord) {
  ShellHarness harness;
  const std::vector<Step> steps = {
      {"echo", "ECHO er on\r\r\n"},
      {"echo ", "ECHO er on\r\r\n"},
      {"echo    ", "ECHO er on\r\r\n"},  // at the console several blanks show the state too
      {"echo  Hello", " Hello\r\n"},
      {"echo.", ".\r\n"},
      {"echo=text", "=text\r\n"},
      {"Echo Mixed Case", "Mixed Case\r\n"},
      {"ECHO OFF ", "OFF \r\n"},
      {"echo on now", "on now\r\n"},
      {"echo \"a>b\"", "\"a>b\"\r\n"},
      {"ECHO=OFF", ""},
      {"echo", "ECHO er off\r\r\n", ""},
      {"echo = ON", "", ""},
      {"Echo Off", ""},
      {"ver!echo on", "Tarvex Vela Release 6.0\r\r\n", ""},  // with echo off nothing is echoed
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(PauseTranscript, WaitsForOneKeyAndErasesItsMessage) {
  ShellHarness harness;
  const std::vector<Step> steps = {
      {"pause", pauseShown, defaultPrompt, "x"},
      {"pause with words", pauseShown, defaultPrompt, "\r"},
      {"ver", "Tarvex Vela Release 6.0\r\r\n"},  // the keys were not left for the next line
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

}  // namespace
}  // namespace zebsh::testing
