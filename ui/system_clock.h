#pragma once
// The system time (UTC), from the precise system clock where Windows has one.

#include <windows.h>

namespace vantrel {

// The system time now as a file time. It comes from the precise system clock
// (Windows 8 and later), which turns at the very moment the time passes a
// second rather than at the next step of the coarse clock; where that clock
// is missing it is GetSystemTimeAsFileTime.
FILETIME SystemClockNow();

// Whether the precise system clock is there (it is looked up at run time, so
// that the program still starts on Windows 7).
bool HasPreciseSystemClock();

}  // namespace vantrel
