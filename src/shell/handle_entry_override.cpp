/*
 * Swaps a handle's table entry through the host, keeping the displaced one.
 */
#include "shell/handle_entry_override.h"

#include "host/host.h"

namespace zebsh {

HandleEntryOverride::HandleEntryOverride(uint8_t handle, uint8_t entry)
    : handle_(handle), saved_(host::dos().swapHandleEntry(handle, entry)) {}

// Nested overrides of one handle must end innermost first.
HandleEntryOverride::~HandleEntryOverride() { host::dos().swapHandleEntry(handle_, saved_); }

}  // namespace zebsh
