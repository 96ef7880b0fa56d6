/*
 * Gathers output in pending_ and hands it to the inner console in larger pieces, while input calls
 * pass straight through after any flush they need. The bytes keep their order because output
 * reaches the inner console from pending_ alone.
 */
#include "platform/terminal/buffered_console.h"

#include <sys/stat.h>

namespace zebsh::platform {

BufferedConsole::BufferedConsole(std::unique_ptr<Console> inner, bool byLines, bool watched)
    : inner_(std::move(inner)), byLines_(byLines), watched_(watched) {
  pending_.reserve(blockSize);
}

bool BufferedConsole::watchedAsWritten(int fd) {
  struct stat status {};
  // When fstat fails the output counts as watched, the choice that shows text early rather than
  // late.
  return fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
}

BufferedConsole::~BufferedConsole() { flush(); }

void BufferedConsole::flush() {
  if (pending_.empty()) return;
  inner_->write(pending_.data(), pending_.size());
  pending_.clear();
}

void BufferedConsole::write(const char* bytes, std::size_t count) {
  pending_.append(bytes, count);
  if (byLines_) {
    // Whole lines go out now; the start of the next one waits for its end or for a read.
    const std::size_t end = pending_.rfind('\n');
    // With "ab\ncd" pending, "ab\n" goes out in one write and "cd" stays.
    if (end == std::string::npos) return;
    inner_->write(pending_.data(), end + 1);
    pending_.erase(0, end + 1);
    return;
  }
  if (pending_.size() >= blockSize) flush();
}

int BufferedConsole::readKey() {
  if (watched_) flush();
  return inner_->readKey();
}

bool BufferedConsole::keyWaiting() {
  flush();
  return inner_->keyWaiting();
}

bool BufferedConsole::readLine(std::string& line, std::size_t max, bool& interrupted) {
  flush();
  return inner_->readLine(line, max, interrupted);
}

bool BufferedConsole::takeBreak() {
  // The flush comes only after a break was really taken, so that frequent checks do not cut the
  // output into small writes.
  if (!inner_->takeBreak()) return false;
  flush();
  return true;
}

void BufferedConsole::offerTemplate(const std::string& line) { inner_->offerTemplate(line); }

void BufferedConsole::offerAssist(host::CommandLineAssist* assist) { inner_->offerAssist(assist); }

void BufferedConsole::endLine() {
  flush();
  inner_->endLine();
}

}  // namespace zebsh::platform
