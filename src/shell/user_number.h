// The ZEB user number a piece of work needs, for as long as it runs: a file made or found for
// one user is reached again as that user, whatever USER has chosen meanwhile.
#pragma once

#include <cstdint>
#include <utility>

#include "shell/shell_state.h"

namespace zebsh {

class UserNumber {
 public:
  explicit UserNumber(uint8_t user) : saved_(std::exchange(shell.currentUser, user)) {}
  ~UserNumber() { shell.currentUser = saved_; }
  UserNumber(const UserNumber&) = delete;
  UserNumber& operator=(const UserNumber&) = delete;

 private:
  uint8_t saved_;
};

}  // namespace zebsh
