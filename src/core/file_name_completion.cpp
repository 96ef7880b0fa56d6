#include "core/file_name_completion.h"

#include "console/parsing.h"
#include "fs/file_access.h"
#include "shell/recovery.h"

namespace zebsh {
namespace {

constexpr uint16_t filesAndDirectories = attrDirectory;

bool endsPath(char c) { return c == ':' || c == '\\' || c == '/'; }

}  // namespace

std::vector<std::string> FileNameCompletion::completeFileName(const std::string& word) {
  std::size_t nameStart = word.size();
  while (nameStart > 0 && !endsPath(word[nameStart - 1])) --nameStart;
  const std::string prefix = word.substr(0, nameStart);
  const std::string name = word.substr(nameStart);
  if (name.find_first_of("*?") != std::string::npos) return {};
  // Without a dot the name may go on into any extension; after one, only the extension goes on.
  const std::string pattern = word + (name.find('.') == std::string::npos ? "*.*" : "*");
  std::vector<std::string> found;
  try {
    SearchRecord record;
    for (ErrorCode result = findFirst(pattern.c_str(), filesAndDirectories, record); result == 0;
         result = findNext(record)) {
      std::string candidate = record.name();
      if (candidate.empty() || candidate[0] == '.') continue;
      toUpperText(candidate.data());
      found.push_back(prefix + candidate);
    }
  } catch (const RecoveryExit&) {
    // A device error answered with Abort, or a name too long: nothing to offer.
    return {};
  }
  return found;
}

LentFileNameCompletion::LentFileNameCompletion() { host::lendCommandLineAssist(&completion_); }
LentFileNameCompletion::~LentFileNameCompletion() { host::lendCommandLineAssist(nullptr); }

}  // namespace zebsh
