/*
 * Keeps a failure flag that stays set until cleared, and passes each note straight to the one
 * bound sink.
 */
#include "host/run_report.h"

namespace zebsh::host {
namespace {
bool failed = false;
NoteSink boundSink = nullptr;
}  // namespace

void noteFailure() { failed = true; }
bool failureNoted() { return failed; }
void clearFailures() { failed = false; }

void bindNoteSink(NoteSink sink) { boundSink = sink; }

void noteToUser(const char* line) {
  if (boundSink != nullptr) boundSink(line);
}

}  // namespace zebsh::host
