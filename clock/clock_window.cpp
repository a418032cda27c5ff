#include "clock/clock_window.h"

#include "clock/countdown.h"
#include "clock/layout.h"
#include "monitors/monitor_enum.h"

namespace vantrel {

ClockWindow::ClockWindow() : ui::Form(clock_form::kForm) {}

void ClockWindow::OnCreated() {
  for (const ui::TimerDescription& timer : clock_form::kForm.timers) {
    SetTimerInterval(timer.role, timer.intervalMs);
  }
  // The start counts up until the first start tick says otherwise.
  SetLabelText(ClockControl::StartCaption, kCountingUpCaption);
  if (onCreated) onCreated();
}

void ClockWindow::ResetEndCountdown() {
  SetTimerInterval(ClockTimer::End, 0);
  SetLabelText(ClockControl::EndReadout, "00:00:00");
}

void ClockWindow::OnTimer(int timer) {
  if (onTick) onTick(static_cast<ClockTimer>(timer));
}

void ClockWindow::OnDestroyed() {
  // The clock window is the program: closing it ends the message loop.
  PostQuitMessage(0);
}

bool ClockWindow::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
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
