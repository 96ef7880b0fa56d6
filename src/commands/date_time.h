// The current date and time as DATE and TIME show them, also used by the prompt codes $d, $t.
#pragma once

namespace zebsh {

// Weekday name and a blank, then the date in the country's order and separator.
void printCurrentDate();
// Hours, minutes, seconds and hundredths on the 24-hour clock with the country's separator.
void printCurrentTime();

}  // namespace zebsh
