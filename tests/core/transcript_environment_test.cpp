// SET, PATH and PROMPT as typed at the console, with the block's size and its control block.
#include <gtest/gtest.h>

#include "transcript.h"

namespace zebsh::testing {
namespace {

// A harness whose environment block starts empty.
ShellHarness& withEmptyEnvironment(ShellHarness& harness) {
  harness.config().environment.clear();
  // Clearing the list is not enough, because the default entries are controlled by this separate
  // flag. Without VER the banner's first line differs, which does no harm here since runSession
  // cuts the output after the second line.
  harness.config().defaultEnvironment = false;
  return harness;
}

TEST(SetTranscript, NamesUpperCasedValuesKeptAndTheSyntaxChecked) {
  ShellHarness harness;
  withEmptyEnvironment(harness);
  // Blanks around the equals sign belong to the name and the value: "set x = y" is listed as "X =
  // y", and only "set x =", with the same blank, removes it. An empty value deletes the entry,
  // whereas a missing equals sign or name is an error.
  const std::vector<Step> steps = {
      {"set", ""},  // an empty environment lists nothing
      {"set path=a:\\bin", ""},
      {"set x = y", ""},
      {"Set Abc=Def", ""},
      {"set", "PATH=a:\\bin\r\nX = y\r\nABC=Def\r\n"},
      {"set abc=", ""},
      {"set abc", "Syntaks fejl\r\n"},
      {"set =x", "Syntaks fejl\r\n"},
      {"set path=", ""},
      {"set x =", ""},
      {"set", ""},
      {"set a=1", ""},
      {"set", "A=1\r\n"},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(PathTranscript, BlanksRemovedUpperCasedAndShownWithoutALineEnd) {
  ShellHarness harness;
  withEmptyEnvironment(harness);
  const std::vector<Step> steps = {
      {"path", "Katalogsti mangler\r\n"}, {"path a:\\bin", ""},
      {"path", "PATH=A:\\BIN\r\n"},       {"path=c:\\x;d:\\y", ""},
      {"path", "PATH=C:\\X;D:\\Y\r\n"},   {"path a: \\ b in", ""},
      {"path", "PATH=A:\\BIN\r\n"},       {"path ;", ""},
      {"path", "Katalogsti mangler\r\n"},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(PromptTranscript, StoresTheTemplateButTheDisplayKeepsItsOwn) {
  ShellHarness harness;
  withEmptyEnvironment(harness);
  // Each step keeps the default prompt, so the transcript would differ if the display followed the
  // stored template. PROMPT alone stores $n$g, and a trailing blank is kept.
  const std::vector<Step> steps = {
      {"prompt", ""},
      {"set", "PROMPT=$n$g\r\n"},
      {"prompt $p$G ", ""},
      {"set", "PROMPT=$p$G \r\n"},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(SetTranscript, AValueThatDoesNotFitRemovesTheOldOne) {
  ShellHarness harness;
  withEmptyEnvironment(harness);
  // The second value needs 2 + 28 + 1 = 31 bytes plus two NULs, 33 in all, so it cannot fit even
  // in an empty block. The old entry is removed first, which is why the last listing is empty.
  harness.config().environmentBytes = 32;
  const std::vector<Step> steps = {
      {"set a=" + std::string(24, 'x'), ""},  // 27 bytes and two NULs: 29 of 32
      {"set", "A=" + std::string(24, 'x') + "\r\n"},
      {"set a=" + std::string(28, 'y'), "For lidt plads i environment\r\n"},
      {"set", ""},
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

TEST(SetTranscript, ABlockTheControlBlockDoesNotVouchForIsNotChanged) {
  ShellHarness harness;
  harness.config().environment = {"VER=6.0", "A=1"};
  // Here the refusal comes before anything is removed, unlike in the case of a full block, so A=1
  // survives both attempts.
  harness.config().brokenEnvironmentBlock = true;
  const std::vector<Step> steps = {
      {"set a=2", "Fejl i environment\r\n"},
      {"path x", "Fejl i environment\r\n"},
      {"set", "VER=6.0\r\nA=1\r\n"},  // reading still works
  };
  EXPECT_EQ(runSession(harness, steps).output, transcriptOf(steps));
}

}  // namespace
}  // namespace zebsh::testing
