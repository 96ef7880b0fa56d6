/*
 * Turns signals into flags that ordinary code collects: the handlers set them, and each take
 * function reads and clears one, so several signals before a take count as one. Stopping is the
 * exception, as its handler also switches the terminal's mode. catchStops has to run before that
 * mode is changed, since it saves the mode a stop restores.
 */
#include "platform/terminal/terminal_signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zebsh::platform {

volatile std::sig_atomic_t breakRequested = 0;

namespace {

volatile std::sig_atomic_t continuedFromStop = 0;
volatile std::sig_atomic_t resized = 0;
termios modeBeforeZebsh{};

void onInterrupt(int) { breakRequested = 1; }
void onResize(int) { resized = 1; }

// No SA_RESTART: a read waiting for a key returns with EINTR, so that it sees what happened.
void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Only async-signal-safe calls: the terminal's mode, the default stop, and back.
void onStop(int) {
  // The interrupted code may be about to test errno.
  const int savedErrno = errno;
  termios modeOfZebsh{};
  const bool haveMode = tcgetattr(STDIN_FILENO, &modeOfZebsh) == 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modeBeforeZebsh);
  handle(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // SIGTSTP is blocked while its own handler runs; still blocked, the raise would stay pending
  // instead of stopping here.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  handle(SIGTSTP, onStop);
  if (haveMode) tcsetattr(STDIN_FILENO, TCSANOW, &modeOfZebsh);
  continuedFromStop = 1;
  errno = savedErrno;
}

}  // namespace

void catchInterrupts() { handle(SIGINT, onInterrupt); }

bool takeSignalledBreak() {
  if (breakRequested == 0) return false;
  breakRequested = 0;
  return true;
}

void catchStops() {
  // On failure no handler is installed, so onStop never restores an unfilled mode.
  if (tcgetattr(STDIN_FILENO, &modeBeforeZebsh) != 0) return;
  handle(SIGTSTP, onStop);
  handle(SIGWINCH, onResize);
}

bool takeResized() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

bool takeContinued() {
  if (continuedFromStop == 0) return false;
  continuedFromStop = 0;
  return true;
}

}  // namespace zebsh::platform
