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
  const MonitorMode mode = QueryMonitorMode(monitorNumber > 0 ? monitorNumber - 1 : -1);
  ApplyLayout(ComputeClockLayout(mode.width, mode.height, left, top, textMargin, digitMargin,
                                 fontSize));
}

void ClockWindow::ApplyLayout(const ClockLayout& layout) {
  SetWindowPos(Hwnd(), nullptr, layout.windowLeft, layout.windowTop, layout.windowWidth,
               layout.windowHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  for (int i = 0; i < kClockControlCount; ++i) {
    const LabelPlacement& p = layout.labels[i];
    SetFontPoints(i, layout.fontPoints);
    MoveControl(i, p.left, p.top, p.width, p.height);
  }
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

}  // namespace vantrel
