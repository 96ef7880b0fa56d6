// What the shell offers the host's line editor while it reads a command line at the console.
// The shell lends it for that one read (as it hands the host its break entry); while anything
// else reads the console (a question, COPY CON, MORE) none is lent, so the editor knows that the
// line is no command: it neither completes names in it nor keeps it in the history.
#pragma once

#include <string>
#include <vector>

namespace zebsh::host {

class CommandLineAssist {
 public:
  virtual ~CommandLineAssist() = default;
  // The file names that complete word, a file name cut short (it may start with a drive and a
  // path): each is word with its name part completed, that name in upper case as 8.3. They come
  // in the order the directory search gives them; none when nothing matches.
  virtual std::vector<std::string> completeFileName(const std::string& word) = 0;
};

// The assist lent for the current console read, or none.
void lendCommandLineAssist(CommandLineAssist* assist);
CommandLineAssist* commandLineAssist();

}  // namespace zebsh::host
