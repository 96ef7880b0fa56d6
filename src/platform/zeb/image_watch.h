// The kernel's change notices for one image file, so that a look at the image (a stat of its
// path) is taken only when something may have happened to it, not on every disk call.
//
// Two watches serve: one on the file itself (its bytes written, its attributes or link count
// changed, the file moved or gone) and one on its folder, for the name: a file created, moved
// or deleted under the image's name. A notice is queued before
// the call that caused it returns, whichever process made it, so while no notice is queued
// nothing has touched the image since the last look. Where the host gives no notices, every
// look is taken, as if one were queued.
//
// A notice also raises SIGIO in the thread that placed the watches, so that asking whether one
// came costs no system call while none has: the signal is taken before that thread next runs
// after the call that queued the notice, and so before anything that thread learns of it. Where
// SIGIO is taken by someone else, or the host refuses, the queue is read each time instead.
//
// Watches are not free: the kernel retires them only after a grace period, which the end of the
// process hands to a child (base/retired_watches.h), and a child costs a fork. So a short run
// looks at the image each time, and the watches are placed only once the looks have cost about
// as much, or as soon as other watches (a large host directory's) have made the child due.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/unique_fd.h"

namespace zebsh::platform {

// Looks taken before the watches are placed.
constexpr int looksBeforeWatching = 512;

class ImageWatch {
 public:
  explicit ImageWatch(std::string path);
  ~ImageWatch();
  ImageWatch(const ImageWatch&) = delete;
  ImageWatch& operator=(const ImageWatch&) = delete;

  // True while no notice has come since the last prepareLook(): the file at the path is still
  // the one watched and no process changed it. False when no watch is in place.
  bool quiet();
  // Both watches are in place: the notices, not looks, tell of changes.
  bool watching() const { return fileWatch_ >= 0 && folderWatch_ >= 0; }
  // Takes in what was queued so far, before a look at the image that answers it, and puts the
  // watches in place where they are missing (a first look, or the name may now name another
  // file). Answers whether a notice of bytes written to the file had come. Our own writes are
  // noticed as well; as the notices of writes that follow one another unread make one, the
  // signal comes once until the queue is read, at the next look.
  bool prepareLook();

 private:
  void start();
  void drain();

  std::string path_;
  std::string folder_;
  std::string name_;
  UniqueFd notices_;
  bool signalled_ = false;  // notices raise SIGIO
  uint32_t signalsSeen_ = 0;
  int folderWatch_ = -1;
  int fileWatch_ = -1;
  int looks_ = 0;
  bool noticed_ = true;       // something happened since the last prepareLook()
  bool fileChanged_ = false;  // of which: bytes were written to the file
  bool rewatchFile_ = true;   // the name may now name another file: watch the one there
};

}  // namespace zebsh::platform
