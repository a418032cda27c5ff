#include "clock/clock_window.h"

#include "clock/countdown.h"
#include "clock/layout.h"
#include "clock/local_clock_win.h"
#include "monitors/monitor_enum.h"

namespace vantrel {

ClockWindow::ClockWindow()
    : ui::Form(clock_form::kForm), readoutFace_(ReadoutFaceResource(GetModuleHandleW(nullptr))) {}

void ClockWindow::OnCreated() {
  // The description names the clock's own face; another one only when that could not be used.
  for (const ClockControl readout :
       {ClockControl::BeijingReadout, ClockControl::StartReadout, ClockControl::EndReadout}) {
    SetLabelFace(readout, readoutFace_.Face());
  }
  for (const ui::TimerDescription& timer : clock_form::kForm.timers) {
    SetTimerInterval(timer.role, timer.intervalMs);
  }
  // The start counts up until the first start tick says otherwise.
  SetLabelText(ClockControl::StartCaption, kCountingUpCaption);
  if (onCreated) onCreated();
}

namespace {

// Posted to the clock window to read the zone's rules afresh once the year has moved on.
UINT ZoneRefreshMessage() {
  static const UINT message = RegisterWindowMessageW(L"Vantrel.ZoneRefresh");
  return message;
}

}  // namespace

void ClockWindow::OnTimer(int timer) {
  if (onTick) onTick(static_cast<ClockTimer>(timer));
  // The year has moved on: its rules are kept already, but the next year's are to be read. Not
  // in the tick that found it, which shows a new second: after the ticks due with it.
  if (LocalZoneRefreshDue() && !zoneRefreshPosted_) {
    zoneRefreshPosted_ = PostMessageW(Hwnd(), ZoneRefreshMessage(), 0, 0) != FALSE;
  }
}

void ClockWindow::OnDestroyed() {
  // The clock window is the program: closing it ends the message loop.
  PostQuitMessage(0);
}

bool ClockWindow::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg == WM_TIMECHANGE || msg == WM_SETTINGCHANGE) {
    // The zone, its daylight saving or the clock may have changed. Default handling follows.
    RefreshLocalZone();
    if (msg == WM_TIMECHANGE && onTimeChanged) onTimeChanged();
    return false;
  }
  if (msg == ZoneRefreshMessage()) {
    zoneRefreshPosted_ = false;
    RefreshLocalZone();
    result = 0;
    return true;
  }
  if (msg != WM_CLOSE) return false;
  // The on-air clock never closes by accident: a close request asks first.
  if (onCloseRequest) onCloseRequest();
  result = 0;
  return true;
}

void ClockWindow::LayOut(int monitorNumber, int left, int top, int textMargin, int digitMargin,
                         int fontSize) {
  layoutSettings_ = LayoutSettings{monitorNumber, left, top, textMargin, digitMargin, fontSize};
  const MonitorMode mode = QueryMonitorMode(monitorNumber > 0 ? monitorNumber - 1 : -1);
  ApplyLayout(ComputeClockLayout(mode.width, mode.height, left, top, textMargin, digitMargin,
                                 fontSize, nameLineShown_));
}

void ClockWindow::ApplyLayout(const ClockLayout& layout) {
  SetWindowPos(Hwnd(), nullptr, layout.windowLeft, layout.windowTop, layout.windowWidth,
               layout.windowHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  for (int i = 0; i < kClockControlCount; ++i) {
    const LabelPlacement& p = layout.labels[i];
    SetFontPoints(i, i == static_cast<int>(ClockControl::ProgrammeName) ? layout.namePoints
                                                                         : layout.fontPoints);
    MoveControl(i, p.left, p.top, p.width, p.height);
  }
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

void ClockWindow::ShowNameLine(std::string_view utf8) {
  std::wstring text;
  if (!utf8.empty()) {
    const int length = static_cast<int>(utf8.size());
    const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (chars > 0) {
      text.resize(static_cast<size_t>(chars));
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.data(), chars);
    }
  }
  // The label repaints its box when its text changes.
  if (HWND line = ControlHwnd(ClockControl::ProgrammeName)) SetWindowTextW(line, text.c_str());
  SetNameLineShown(true);
}

void ClockWindow::HideNameLine() {
  SetNameLineShown(false);
  if (HWND line = ControlHwnd(ClockControl::ProgrammeName)) SetWindowTextW(line, L"");
}

void ClockWindow::SetNameLineShown(bool shown) {
  if (shown == nameLineShown_) return;
  nameLineShown_ = shown;
  if (layoutSettings_) {
    // A monitor that is not connected now keeps the clock as it is, as the display page does;
    // the next layout there takes the line into account.
    const LayoutSettings& s = *layoutSettings_;
    const MonitorMode mode = QueryMonitorMode(s.monitorNumber > 0 ? s.monitorNumber - 1 : -1);
    if (mode.width > 0 && mode.height > 0) {
      ApplyLayout(ComputeClockLayout(mode.width, mode.height, s.left, s.top, s.textMargin,
                                     s.digitMargin, s.fontSize, shown));
    }
  }
  SetControlVisible(ClockControl::ProgrammeName, shown);
}

}  // namespace vantrel
