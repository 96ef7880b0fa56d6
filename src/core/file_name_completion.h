// Completion of file names for the host's line editor: the shell lends it for each console read
// of a command line. It searches with the file layer, so a ZEB drive offers the current user's
// files and a DOS drive its files and directories.
#pragma once

#include "host/command_line_assist.h"

namespace zebsh {

class FileNameCompletion : public host::CommandLineAssist {
 public:
  std::vector<std::string> completeFileName(const std::string& word) override;
};

// Lends the completion to the host for as long as the object lives.
class LentFileNameCompletion {
 public:
  LentFileNameCompletion();
  ~LentFileNameCompletion();
  LentFileNameCompletion(const LentFileNameCompletion&) = delete;
  LentFileNameCompletion& operator=(const LentFileNameCompletion&) = delete;

 private:
  FileNameCompletion completion_;
};

}  // namespace zebsh
