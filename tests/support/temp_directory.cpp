/*
 * Claims a directory by creating it under a random name, and deletes a tree after restoring owner
 * permissions from the top down.
 */
#include "support/temp_directory.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zebsh::testing {
namespace fs = std::filesystem;

fs::path makeTemporaryDirectory(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / (prefix + "-" + std::to_string(random()));
    // False means a directory of that name already exists, so another number is drawn; other
    // failures throw at once.
    if (fs::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("no temporary directory for " + prefix);
}

void removeTree(const fs::path& root) {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // A directory gains its permissions before increment descends into it. Links are skipped
    // because permissions would change their targets.
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root, ignored);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zebsh::testing
