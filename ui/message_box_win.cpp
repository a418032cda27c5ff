#include "ui/message_box_win.h"

#include <optional>

#include "ui/debug_report.h"
#include "ui/text_win.h"
#include "ui/toolkit.h"

namespace vantrel::ui {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
  reinterpret_cast<std::vector<DesktopRect>*>(list)->push_back(
      DesktopRect{rect->left, rect->top, rect->right, rect->bottom});
  return TRUE;
}

std::vector<DesktopRect> SystemMonitors() {
  std::vector<DesktopRect> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

MonitorLister listMonitors = &SystemMonitors;

std::optional<DesktopRect> WindowRect(HWND window) {
  RECT rect;
  if (!window || !GetWindowRect(window, &rect)) return std::nullopt;
  return DesktopRect{rect.left, rect.top, rect.right, rect.bottom};
}

// The box being shown and where it goes. Message boxes run on the window
// thread only; a box asked for while another is open saves and restores the
// outer one's request.
struct Placement {
  DesktopRect monitor;
  HHOOK hook = nullptr;
};
Placement* pending = nullptr;

bool IsDialog(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return std::wstring_view(name) == L"#32770";
}

// Called as the box is about to be activated: it has its size and the place
// the system chose, and is not shown yet. Moves it once, then steps aside.
LRESULT CALLBACK PlaceBox(int code, WPARAM wp, LPARAM lp) {
  Placement* placement = pending;
  if (code == HCBT_ACTIVATE && placement && placement->hook) {
    HWND box = reinterpret_cast<HWND>(wp);
    RECT rect;
    if (IsDialog(box) && GetWindowRect(box, &rect)) {
      const DesktopRect to =
          CentredIn(placement->monitor, rect.right - rect.left, rect.bottom - rect.top);
      SetWindowPos(box, nullptr, to.left, to.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      const HHOOK hook = placement->hook;
      placement->hook = nullptr;
      UnhookWindowsHookEx(hook);
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

void SetMonitorLister(MonitorLister lister) { listMonitors = lister ? lister : &SystemMonitors; }

int ShowMessageOffAir(HWND owner, HWND onAir, HWND working, std::string_view text,
                      std::string_view title, UINT flags) {
  const std::optional<DesktopRect> clock = WindowRect(onAir);
  std::optional<DesktopRect> monitor;
  if (clock) monitor = MessageMonitor(listMonitors(), *clock, WindowRect(working));
  if (!monitor) return ShowMessage(owner, text, title, flags);

  Placement placement{*monitor};
  placement.hook = SetWindowsHookExW(WH_CBT, &PlaceBox, nullptr, GetCurrentThreadId());
  // Without the hook the box still shows, where the system puts it.
  if (!placement.hook) ReportFailedCall(L"SetWindowsHookExW");
  Placement* outer = pending;
  pending = &placement;
  const int answer = ShowMessage(owner, text, title, flags);
  pending = outer;
  if (placement.hook) UnhookWindowsHookEx(placement.hook);
  return answer;
}

}  // namespace vantrel::ui
