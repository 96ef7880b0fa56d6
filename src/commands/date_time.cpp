// DATE and TIME: show and set the host's clock in the country's formats.
#include "commands/date_time.h"

#include <array>

#include "commands/commands.h"
#include "commands/country.h"
#include "console/parsing.h"
#include "host/host.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace zebsh {
namespace {

constexpr const char* weekdayNames[] = {"S|n", "Man", "Tir", "Ons", "Tor", "Fre", "L|r"};

// A typed line of at most 15 characters and Enter.
constexpr uint8_t typedLineCapacity = 16;
constexpr int inputTextOffset = 2;

// As many backspaces as "hh:mm:ss.cc" has characters, so the next time overwrites it.
constexpr char backOverShownTime[] = "\b\b\b\b\b\b\b\b\b\b\b";
constexpr uint16_t clockSwitch = 0x01;

// The name shown in the DATE prompt.
const char* dateFormatName() {
  switch (dateFormat()) {
    case dayMonthYear:
      return "dd-mm-yy";
    case yearMonthDay:
      return "yy-mm-dd";
    default:
      return "mm-dd-yy";
  }
}

bool isDateSeparator(char c) { return c == '/' || c == '.' || c == '-'; }

// One number and the separator that must follow it.
bool readDatePart(uint16_t& value, const char*& cursor, bool separatorFollows) {
  if (!parseDecimal(value, cursor)) return false;
  if (!separatorFollows) return true;
  if (!isDateSeparator(*cursor)) return false;
  ++cursor;
  return true;
}

// The typed line of a DATE or TIME prompt, with a line end printed after it; empty for Enter.
class TypedLine {
 public:
  TypedLine() {
    buffer_[0] = typedLineCapacity;
    buffer_[1] = 0;
    host::dos().bufferedInput(buffer_);
    const uint8_t count = buffer_[1] < typedLineCapacity ? buffer_[1] : typedLineCapacity - 1;
    buffer_[inputTextOffset + count] = '\0';
    printNewline();
  }
  char* text() { return reinterpret_cast<char*>(buffer_ + inputTextOffset); }

 private:
  uint8_t buffer_[inputTextOffset + typedLineCapacity + 1] = {};
};

// Asks for a new value until the host accepts one or Enter alone keeps the old one.
void promptUntilAccepted(void (*ask)(), bool (*parseAndSet)(char*), void (*refused)()) {
  for (;;) {
    ask();
    TypedLine line;
    if (*line.text() == '\0' || parseAndSet(line.text())) return;
    refused();
  }
}

void askForDate() { printFormatted("\r\nAngiv ny dato (%s): ", dateFormatName()); }
void dateRefused() { printFormatted("Fejl i dato-angivelse"); }
void askForTime() { printFormatted("\r\nAngiv nyt klokkeslet: "); }
void timeRefused() { printFormatted("\r\nFejl i klokkeslet"); }

// The running clock: the time overwrites itself until a key is pressed; the key is consumed.
void showRunningClock() {
  shell.newlineOwed = true;
  printFormatted("Klokken er ");
  for (;;) {
    printCurrentTime();
    printString(backOverShownTime);
    if (host::dos().keyWaiting() != 0) {
      host::dos().readKeyNoBreak();
      return;
    }
  }
}

// Reads a date typed in the country's order and sets it; true when the host accepted it.
bool parseAndSetDate(char* text) {
  const char* cursor = text;
  std::array<uint16_t, 3> typed{};
  if (!readDatePart(typed[0], cursor, true) || !readDatePart(typed[1], cursor, true) ||
      !readDatePart(typed[2], cursor, false)) {
    return false;
  }
  const CalendarDate read = fromCountryOrder(typed);
  uint16_t year = read.year;
  // Two digits from 80 stand for the 1980s and 1990s; anything else is taken as typed.
  if (year >= 80 && year <= 99) year = static_cast<uint16_t>(year + 1900);
  host::DosDate date;
  date.year = year;
  date.month = static_cast<uint8_t>(read.month & 0xFF);
  date.day = static_cast<uint8_t>(read.day & 0xFF);
  return host::dos().setDate(date) == 0;
}

// Reads a time (its blanks removed from text first) and sets it; true when the host accepted it.
bool parseAndSetTime(char* text) {
  removeBlanks(text);
  const char* cursor = text;
  uint16_t parts[4] = {0, 0, 0, 0};  // hours, minutes, seconds, hundredths
  if (!parseDecimal(parts[0], cursor)) return false;
  static constexpr const char* separatorsBefore[] = {":.", ":.", ".,"};
  for (int next = 1; next < 4 && *cursor != '\0'; ++next) {
    const char* allowed = separatorsBefore[next - 1];
    if (*cursor != allowed[0] && *cursor != allowed[1]) return false;
    ++cursor;
    if (!parseDecimal(parts[next], cursor)) return false;
  }
  if (*cursor != '\0') return false;
  host::DosTime time;
  time.hour = static_cast<uint8_t>(parts[0] & 0xFF);
  time.minute = static_cast<uint8_t>(parts[1] & 0xFF);
  time.second = static_cast<uint8_t>(parts[2] & 0xFF);
  time.hundredths = static_cast<uint8_t>(parts[3] & 0xFF);
  return host::dos().setTime(time) == 0;
}

}  // namespace

void printCurrentDate() {
  const host::DosDate date = host::dos().getDate();
  printFormatted("%s ", weekdayNames[date.weekday % 7]);
  const char separator = dateSeparator();
  const auto numbers = inCountryOrder(date.year, date.month, date.day);
  // The year has four digits wherever it stands.
  const char* const format = dateFormat() == yearMonthDay ? "%04d%c%02d%c%02d" : "%2d%c%02d%c%04d";
  printFormatted(format, numbers[0], separator, numbers[1], separator, numbers[2]);
}

void printCurrentTime() {
  const host::DosTime time = host::dos().getTime();
  const char separator = timeSeparator();
  printFormatted("%2d%c%02d%c%02d.%02d", time.hour, separator, time.minute, separator, time.second,
                 time.hundredths);
}

void dateCommand(char* argument, char*) {
  if (*argument != '\0') {
    if (parseAndSetDate(argument)) return;
    dateRefused();
  } else {
    printFormatted("Dato: ");
    printCurrentDate();
  }
  promptUntilAccepted(askForDate, parseAndSetDate, dateRefused);
}

void timeCommand(char* argument, char*) {
  uint16_t switches = 0;
  if (parseSwitches(argument, "c", switches, false) == -1) return;
  if ((switches & clockSwitch) != 0) {
    showRunningClock();
    return;
  }
  if (*argument != '\0') {
    if (parseAndSetTime(argument)) return;
    timeRefused();
  } else {
    printFormatted("Klokken er ");
    printCurrentTime();
  }
  promptUntilAccepted(askForTime, parseAndSetTime, timeRefused);
}

}  // namespace zebsh
