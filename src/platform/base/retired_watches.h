// Descriptors of the kernel's change notices that hold watches. The kernel retires watches only
// after a grace period of its own, and whoever drops the last reference to them waits for it: a
// process that has watched a directory or an image would spend milliseconds of its exit, which a
// script calling it waits for, doing nothing. Each such descriptor is kept here while it holds a
// watch, and at the very end of the process a child that holds nothing else takes them over and
// waits out the grace period instead.
#pragma once

namespace zebsh::platform {

// The descriptor holds watches now (again: it is kept once).
void keepForRetirement(int fd);
// The descriptor is about to be closed by its owner, whose close then waits as it must.
void forgetForRetirement(int fd);
// True while a descriptor is kept: the end of the process hands watches to a child anyway, and
// one more costs that end nothing.
bool watchesKept();

// Called once the process is about to end: starts a child (sharing this process's memory, so
// that the start copies nothing) that blocks every signal, ends with this process (SIGKILL at the
// parent's death), closes every descriptor but the kept ones and pauses. Without a kept
// descriptor, or when the child cannot be started, nothing is done.
void startRetiringWatches();
// Returns once the child holds nothing else (locks, images, standard output), so it never keeps
// a file in use after this process. The child starts on another processor: what this process
// does between the two calls (its platform's end) overlaps the child's start.
void finishRetiringWatches();

}  // namespace zebsh::platform
