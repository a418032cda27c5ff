#pragma once
// Message boxes kept off the monitor on air. A question or a failure owned by
// the full-screen clock would appear in the middle of the monitor the audience
// sees; where there is another monitor it goes there instead, centred
// (MessageMonitor in message_placement.h says which).

#include <windows.h>

#include <string_view>
#include <vector>

#include "ui/message_placement.h"

namespace vantrel::ui {

// ShowMessage (text, title, MB_ flags, owned by `owner`), placed on a monitor
// other than the one `onAir` covers: the one of `working` (the window the
// operator works in; may be nullptr) if that is another, else the primary,
// else any other. With one monitor the box goes where the system puts it.
int ShowMessageOffAir(HWND owner, HWND onAir, HWND working, std::string_view text,
                      std::string_view title, UINT flags);

// The monitors' rectangles in the system's order. Tests replace the source to
// pretend other monitors; nullptr restores the system's list.
using MonitorLister = std::vector<DesktopRect> (*)();
void SetMonitorLister(MonitorLister lister);

}  // namespace vantrel::ui
