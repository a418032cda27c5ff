#include "clock/clock_window.h"

#include "clock/layout.h"
#include "monitors/monitor_enum.h"

namespace vantrel {

ClockWindow::ClockWindow() : ui::Form(clock_form::kForm) {}

void ClockWindow::OnCreated() {
  for (int t = 0; t < clock_form::kTimerCount; ++t) {
    SetTimerInterval(t, clock_form::kForm.timers[static_cast<size_t>(t)].intervalMs);
  }
  if (onCreated) onCreated();
}

void ClockWindow::ResetEndCountdown() {
  SetTimerInterval(clock_form::时钟3, 0);
  SetLabelText(clock_form::结束计时, "00:00:00");
}

void ClockWindow::OnTimer(int timer) {
  if (onTick) onTick(static_cast<clock_form::Timer>(timer));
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
  for (int i = 0; i < clock_form::kControlCount; ++i) {
    const LabelPlacement& p = layout.labels[i];
    SetFontPoints(i, layout.fontPoints);
    MoveControl(i, p.left, p.top, p.width, p.height);
  }
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

}  // namespace vantrel
