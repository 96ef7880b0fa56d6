// A handle led elsewhere for a while: the handle-table entry is swapped in when the object is
// made and the old entry comes back when it goes, also when a break or an error leaves early.
#pragma once

#include <cstdint>

namespace zebsh {

constexpr uint8_t consoleEntry = 1;  // the entry start-up gives handles 0 to 2

class HandleEntryOverride {
 public:
  HandleEntryOverride(uint8_t handle, uint8_t entry);
  ~HandleEntryOverride();
  HandleEntryOverride(const HandleEntryOverride&) = delete;
  HandleEntryOverride& operator=(const HandleEntryOverride&) = delete;

 private:
  uint8_t handle_;
  uint8_t saved_;
};

}  // namespace zebsh
