#pragma once
// Which monitors exist and how large each one is. Monitor number n (as the
// user sees it after "显示器") always means display device ordinal n - 1.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The current display mode of a monitor; all zero when it cannot be read.
struct MonitorMode {
  std::int32_t bitsPerPixel = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t refreshRate = 0;
};

// The monitors of the last CountMonitors call, in enumeration order.
std::vector<HMONITOR>& MonitorHandles();

// Enumerates the desktop's monitors afresh and returns how many there are.
int CountMonitors();

// The current mode of display device `deviceOrdinal` (callers pass the
// monitor number minus 1).
MonitorMode QueryMonitorMode(int deviceOrdinal);

// For tests, which cannot plug a monitor into the virtual display: while a set
// is installed, CountMonitors reports its size and QueryMonitorMode its modes
// as display devices 0, 1, ...; std::nullopt goes back to the desktop's own.
void SetMonitorsForTesting(std::optional<std::vector<MonitorMode>> monitors);

}  // namespace vantrel
