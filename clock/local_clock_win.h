#pragma once
// The PC's local wall-clock time, read from the precise system clock.

#include <windows.h>

#include "clock/zone_rules.h"
#include "ui/system_clock.h"

namespace vantrel {

// A UTC file time as local time, with the offset the zone's rules give for that instant,
// daylight saving included: at a change of daylight saving the first reading after it already
// has the new offset. The rules are read from the system once and kept (RefreshLocalZone); where
// they cannot be read, the system's own present bias applies. False when the time cannot be
// converted.
bool UtcToLocalClock(const FILETIME& utc, SYSTEMTIME& local);

// The local time now. It comes from the precise system clock (Windows 8 and
// later), so it turns at the very moment the system time passes a second
// rather than at the next step of the coarse clock; where that clock is
// missing, from the ordinary system time.
SYSTEMTIME LocalClockNow();

// The system zone's rules for the year before `year`, that year and the next, read afresh (a
// call into the system: not for every tick). Empty when the system gives none.
ZoneYears ReadSystemZoneYears(int year);

// Reads the zone's rules afresh: after the zone, its daylight-saving setting or the clock was
// changed (WM_TIMECHANGE, WM_SETTINGCHANGE), and once the year has moved on.
void RefreshLocalZone();
// A reading has found the clock in a year other than the one the kept rules were read around: the
// rules are to be read afresh (the kept ones still cover that year).
bool LocalZoneRefreshDue();

}  // namespace vantrel
