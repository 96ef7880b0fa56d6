/*
 * Uses a one-message host queue as a token that one console at a time can hold. takeConsoleLock
 * opens the disk and console queues in blocks kept in shell, creates and fills the console queue
 * when it cannot be opened, then tries to take the message without waiting. releaseConsoleLock
 * writes the message back through the block that takeConsoleLock opened, so it must come after a
 * successful take.
 */
#include "core/console_lock.h"

#include <cstring>

#include "host/host.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr char consoleQueueName[] = "DOzod   ";
constexpr char diskQueueName[] = "MXdisk  ";
constexpr int queueNameLength = 8;

constexpr int blockNameOffset = 8;
constexpr int descriptorFlagsOffset = 4;
constexpr int descriptorNameOffset = 6;
constexpr int descriptorMessageCountOffset = 16;
constexpr uint16_t mutualExclusionQueue = 0x0001;

// The queue names are blank-padded to exactly 8 bytes, and the copy leaves out their terminating
// NUL.
void fillQueueBlock(uint8_t* block, const char* name) {
  std::memset(block, 0, host::queueBlockSize);
  std::memcpy(block + blockNameOffset, name, queueNameLength);
}

void fillConsoleQueueDescriptor(uint8_t* descriptor) {
  std::memset(descriptor, 0, host::queueDescriptorSize);
  host::pokeWord(descriptor + descriptorFlagsOffset, mutualExclusionQueue);
  std::memcpy(descriptor + descriptorNameOffset, consoleQueueName, queueNameLength);
  // Room for a single message is what makes the queue a token: one holder empties it.
  host::pokeWord(descriptor + descriptorMessageCountOffset, 1);
}

}  // namespace

uint16_t takeConsoleLock() {
  host::NativeServices& native = host::native();
  shell.systemDataSegment = native.systemDataSegment();
  // Only the conditional read decides; the other calls' results are not looked at.
  fillQueueBlock(shell.diskQueue, diskQueueName);
  native.openQueue(shell.diskQueue);
  fillQueueBlock(shell.consoleQueueBlock, consoleQueueName);
  if (native.openQueue(shell.consoleQueueBlock) != 0) {
    // No shell has run since the host started: make the queue and put the token in it.
    fillConsoleQueueDescriptor(shell.consoleQueueDescriptor);
    native.createQueue(shell.consoleQueueDescriptor);
    native.openQueue(shell.consoleQueueBlock);
    native.writeQueue(shell.consoleQueueBlock);
  }
  return native.readQueueConditional(shell.consoleQueueBlock);
}

void releaseConsoleLock() { host::native().writeQueue(shell.consoleQueueBlock); }

}  // namespace zebsh
