// Host paths of a DOS drive opened by the kernel beneath the drive root's descriptor, never by
// handing the kernel a whole path string to follow: a directory swapped for a link to elsewhere at
// any moment makes the call fail, or act inside the root, but never act outside it. Links that
// stay inside the root are followed; one that leads out is taken for a missing entry.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/base/unique_fd.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_directory.h"

namespace zebsh::platform {

// Opens path (a host path at or below root, which is canonical) with open(2)'s flags and mode,
// resolved beneath root. An invalid descriptor, with errno set, when the path cannot be reached
// from inside root. The last component is followed when it is a link inside root, unless flags
// hold O_CREAT|O_EXCL (then a link there counts as an existing entry).
UniqueFd openBeneath(const std::string& root, const std::string& path, int flags, mode_t mode = 0);

// The same for a path on a drive: confined to the root of the drive that serves it, and to the
// drive's own root within that (an assigned drive's directory is reached beneath the serving root).
UniqueFd openConfined(const DriveRoots& roots, const std::string& path, int flags, mode_t mode = 0);
UniqueFd openOnDrive(const Drive& drive, const Drive& serving, const std::string& path, int flags,
                     mode_t mode = 0);

// The kept descriptor of the drive's root when directory is that root and the drive is not
// assigned (its entries are then reached through it with the *at calls, a link not followed),
// else -1.
int rootDescriptorOf(const Drive& drive, const Drive& serving, const std::string& directory);

// The directory of a path on a drive, as an O_PATH descriptor for the *at calls on its last
// component (which is put into leaf).
UniqueFd openParentOnDrive(const Drive& drive, const Drive& serving, const std::string& path,
                           std::string& leaf);

// Whether the kernel's own beneath-only resolution (openat2) is tried first; without it every path
// takes the walk a component at a time, as on a kernel that lacks openat2 (which is found out at
// the first call). The walk can so be made to serve, and be tested, on any kernel.
void setKernelResolution(bool allowed);

// A path that names the file of an open descriptor (an O_PATH one too), for the calls that take
// no descriptor: the kernel reaches the very file, whatever became of its names.
std::string descriptorPath(int fd);

}  // namespace zebsh::platform
