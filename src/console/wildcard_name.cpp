// The new name for one file from a wildcard pattern (REN, COPY): literal pattern characters
// replace, "?" takes one source character, "*" the rest of the source component, and a full
// stop aligns both sides on the extension.
#include <cstring>

#include "console/parsing.h"
#include "shell/recovery.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

// Collects the new name; a name that would not fit the room left in the target abandons the
// command instead of running past the caller's buffer.
class NameBuilder {
 public:
  explicit NameBuilder(std::size_t room) : room_(room < sizeof name_ ? room : sizeof name_) {}
  void put(char c) {
    if (length_ == room_) raiseRecovery(NameTooLong);
    name_[length_++] = c;
  }
  void copyTo(char* dest) const {
    std::memcpy(dest, name_, length_);
    dest[length_] = 0;
  }

 private:
  char name_[128];  // more than any caller's path buffer holds
  std::size_t room_;
  std::size_t length_ = 0;
};

bool isWildcard(char c) { return c == '*' || c == '?'; }

// s walks the source's name part, p the pattern; each step consumes at least one pattern character.
void buildName(const char* s, const char* p, NameBuilder& name) {
  while (*p != 0) {
    if (*p == '.') {
      while (*s != 0 && *s != '.') ++s;
    }
    if (*s == '.') {
      if (*p == '.') {
        name.put('.');
        ++s;
        ++p;
      } else {
        // The source component is used up: the pattern's own characters up to its full stop.
        for (; *p != 0 && *p != '.'; ++p) {
          if (!isWildcard(*p)) name.put(*p);
        }
      }
    } else if (*p == '*') {
      while (*s != 0 && *s != '.') name.put(*s++);
      while (*p != 0 && *p != '.') ++p;
    } else if (*p == '?') {
      if (*s != 0) name.put(*s++);
      ++p;
    } else {
      name.put(*p);
      if (*s != 0) ++s;
      ++p;
    }
  }
}

}  // namespace

void applyWildcardName(const char* source, char* target, std::size_t targetSize) {
  const std::size_t sourceLength = std::strlen(source);
  if (!hasWildcard(target) || (sourceLength > 0 && source[sourceLength - 1] == shell.pathSeparator)) return;
  char* namePart = fileNamePart(target);
  const std::size_t directoryLength = static_cast<std::size_t>(namePart - target);
  if (std::strlen(namePart) > static_cast<std::size_t>(wildcardPatternMax) || directoryLength >= targetSize) {
    raiseRecovery(NameTooLong);
  }
  char pattern[wildcardPatternMax + 1];
  std::strcpy(pattern, namePart);
  NameBuilder name(targetSize - 1 - directoryLength);
  buildName(fileNamePart(source), pattern, name);
  name.copyTo(namePart);
}

}  // namespace zebsh
