/*
 * Holds one process-wide slot for a directory's stat result, which each offer overwrites and the
 * next take empties.
 */
#include "platform/dos/directory_looks.h"

#include <utility>

namespace zebsh::platform {
namespace {

struct Look {
  bool offered = false;
  std::string directory;
  struct stat seen {};
};

Look& lastLook() {
  static Look look;
  return look;
}

}  // namespace

void offerDirectoryLook(const std::string& directory, const struct stat& seen) {
  Look& look = lastLook();
  look.offered = true;
  look.directory = directory;
  look.seen = seen;
}

bool takeDirectoryLook(const std::string& directory, struct stat& seen) {
  Look& look = lastLook();
  // The flag is cleared before the names are compared: after an offer of /a, taking /b fails and
  // so does a later take of /a. On failure seen is left untouched.
  if (!std::exchange(look.offered, false) || look.directory != directory) return false;
  seen = look.seen;
  return true;
}

void dropDirectoryLook() { lastLook().offered = false; }

}  // namespace zebsh::platform
