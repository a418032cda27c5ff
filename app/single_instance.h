#pragma once
// Only one copy of the program runs at a time. A named event marks the running
// copy; a second copy tells the user, brings the running copy's window forward
// and ends.

#include <windows.h>

#include <string_view>

namespace vantrel {

// Returns when no other copy runs, having marked this one as the running copy.
// Otherwise shows `noticeText` titled "友情提醒:" with `noticeStyle` (MB_ flags),
// brings the running copy's window forward and ends the process with exit
// code 0. Texts are GBK. The running copy's window is its clock: where there is
// another monitor the notice stays off the clock's, on the monitor of the
// window it owns (the settings window) when that is shown
// (ui::ShowMessageOffAir).
void SingleInstanceGuard(std::string_view markerName, std::string_view noticeText,
                         UINT noticeStyle);

// Creates the named marker event and keeps it open for the rest of the
// process. False when the marker already existed, that is when another copy
// (or this one) holds it; true also when the marker could not be made at all.
bool ClaimInstanceMarker(std::string_view markerName);

// A visible, parentless top-level window of the first running process other
// than `skippedProcessId` whose executable file name equals `exeName` (without
// regard to letter case), or nullptr. Searches for at most 100 ms and lets
// pending messages run while it searches.
HWND FindRunningInstanceWindow(std::wstring_view exeName, DWORD skippedProcessId);
// The same for this process's own executable file name, skipping this process.
HWND FindRunningInstanceWindow();

// The first visible window that `owner` owns (the running copy's settings
// window), or nullptr.
HWND FindOwnedWindow(HWND owner);

// Shows the window if hidden, restores it if minimised, and activates it.
void BringWindowForward(HWND window);

}  // namespace vantrel
