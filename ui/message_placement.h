#pragma once
// Where a question or a failure message goes when the clock covers a monitor
// on air: on another monitor, so that the audience never sees it. Portable:
// the message box helper feeds it the rectangles and moves the box.

#include <optional>
#include <vector>

namespace vantrel::ui {

// A rectangle in desktop pixels (the primary monitor's top-left corner is
// 0,0), right and bottom exclusive.
struct DesktopRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const DesktopRect&) const = default;
};

// The monitor a message goes to, given the monitors' rectangles, the clock
// window's and the settings window's (none when there is no settings
// window): the settings window's monitor when that is not the clock's, else
// the primary monitor when that is not the clock's, else the first other
// one. A window's monitor is the one it overlaps most. Empty, so that the box
// stays where the system puts it, when no monitor other than the clock's
// exists or the clock lies on no monitor (it has no size).
std::optional<DesktopRect> MessageMonitor(const std::vector<DesktopRect>& monitors,
                                          const DesktopRect& clock,
                                          const std::optional<DesktopRect>& settings);

// The rectangle of a box `width` x `height` centred in `area`; a box larger
// than the area keeps its top-left corner inside it.
DesktopRect CentredIn(const DesktopRect& area, int width, int height);

}  // namespace vantrel::ui
