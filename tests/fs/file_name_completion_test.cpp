// Tab completion at the prompt: the shell completes file names through the file layer, on DOS
// drives (host directories) and ZEB drives (the current user's files) alike.
#include "core/file_name_completion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform_layer.h"
#include "shell/shell_state.h"
#include "support/shell_harness.h"

namespace zebsh {
namespace {

// Runs tab completion against real drives built by one harness and compares the names offered for
// each typed word. Files are laid out on C: and copied to ZEB drive B:, then each case sets the
// shell's user and asks for the matches of one word. Results are sorted first, so their order is
// left open, but the expected lists must be written in sorted order.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileNameCompletion, CompletesEightThreeNamesInUpperCaseOnBothKindsOfDrive) {
  testing::ShellHarness harness;
  harness.writeHostFile('C', "hello.txt", "x");
  harness.writeHostFile('C', "Help.doc", "x");
  harness.writeHostFile('C', "helloworld.text", "not 8.3: completed by its alias");
  std::filesystem::create_directory(harness.hostPath('C', "helpers"));
  harness.addZebDrive('B', "8in-sssd");
  // The commands are split by "!", so hello.txt lands on B: for user 0 and secret.doc for user 1.
  ASSERT_EQ(harness.run("/C copy hello.txt b:hello.txt!user 1!copy help.doc b:secret.doc").exitCode, 0);

  testing::PlatformLayer layer(harness);
  FileNameCompletion completion;
  const struct {
    uint8_t user;
    const char* word;
    std::vector<std::string> expected;
  } cases[] = {
      {0, "hel", {"HELLO.TXT", "HELL~6UL.TEX", "HELP.DOC", "HELPERS"}},
      {0, "c:\\hel", {"c:\\HELLO.TXT", "c:\\HELL~6UL.TEX", "c:\\HELP.DOC", "c:\\HELPERS"}},
      {0, "help.", {"HELP.DOC"}},
      {0, "HELLO.T", {"HELLO.TXT"}},
      {0, "b:", {"b:HELLO.TXT"}},
      {1, "b:", {"b:SECRET.DOC"}},
      {1, "B:s", {"B:SECRET.DOC"}},
      {0, "b:secret", {}},
      {0, "zz", {}},
      {0, "hel*", {}},
      {0, "q:", {}},
  };
  for (const auto& c : cases) {
    // Completion is not handed a user: it follows this shared field, which is why "b:" has two
    // different answers.
    shell.currentUser = c.user;
    EXPECT_EQ(sorted(completion.completeFileName(c.word)), c.expected)
        << c.word << " for user " << int(c.user);
  }
}

}  // namespace
}  // namespace zebsh
