#pragma once
// The PC's local wall-clock time, read from the precise system clock.

#include <windows.h>

#include "ui/system_clock.h"

namespace vantrel {

// A UTC file time as local time, converted the way GetLocalTime converts the
// system time: with the zone offset in force now, daylight saving included.
// False when the time cannot be converted.
bool UtcToLocalClock(const FILETIME& utc, SYSTEMTIME& local);

// The local time now. It comes from the precise system clock (Windows 8 and
// later), so it turns at the very moment the system time passes a second
// rather than at the next step of the coarse clock; where that clock is
// missing it is GetLocalTime.
SYSTEMTIME LocalClockNow();

}  // namespace vantrel
