#include "ui/message_placement.h"

#include <algorithm>
#include <cstddef>

namespace vantrel::ui {

namespace {

long long OverlapArea(const DesktopRect& a, const DesktopRect& b) {
  const long long width =
      static_cast<long long>(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const long long height =
      static_cast<long long>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// The index of the monitor `window` overlaps most (the first of equals), or
// none when it overlaps none.
std::optional<std::size_t> MonitorOf(const std::vector<DesktopRect>& monitors,
                                     const DesktopRect& window) {
  std::optional<std::size_t> best;
  long long bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const long long area = OverlapArea(monitors[i], window);
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace

std::optional<DesktopRect> MessageMonitor(const std::vector<DesktopRect>& monitors,
                                          const DesktopRect& clock,
                                          const std::optional<DesktopRect>& settings) {
  const std::optional<std::size_t> onAir = MonitorOf(monitors, clock);
  if (!onAir) return std::nullopt;
  if (settings) {
    const std::optional<std::size_t> working = MonitorOf(monitors, *settings);
    if (working && *working != *onAir) return monitors[*working];
  }
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (i != *onAir && monitors[i].left == 0 && monitors[i].top == 0) return monitors[i];
  }
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (i != *onAir) return monitors[i];
  }
  return std::nullopt;
}

DesktopRect CentredIn(const DesktopRect& area, int width, int height) {
  const long long areaWidth = static_cast<long long>(area.right) - area.left;
  const long long areaHeight = static_cast<long long>(area.bottom) - area.top;
  const int left = area.left + static_cast<int>(std::max(0LL, (areaWidth - width) / 2));
  const int top = area.top + static_cast<int>(std::max(0LL, (areaHeight - height) / 2));
  return DesktopRect{left, top, left + width, top + height};
}

}  // namespace vantrel::ui
