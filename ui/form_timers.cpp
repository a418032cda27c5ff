// The forms' timers: plain window timers, or timers kept to the wall clock.
#include <algorithm>

#include "ui/debug_report.h"
#include "ui/toolkit.h"

namespace vantrel::ui {

void Form::SetTimerInterval(Id timer, UINT intervalMs) {
  if (timer < 0 || static_cast<size_t>(timer) >= timerIntervals_.size()) return;
  UINT& current = timerIntervals_[static_cast<size_t>(timer)];
  if (current == intervalMs) return;
  current = intervalMs;
  if (!hwnd_) return;
  const UINT_PTR id = static_cast<UINT_PTR>(timer) + 1;
  KillTimer(hwnd_, id);
  if (OnWallClock(intervalMs)) {
    // The first tick comes at the next boundary of the interval.
    lastBoundary_[static_cast<size_t>(timer)] =
        WallClockWaker::SystemTimeTicks() / (LONGLONG{intervalMs} * 10000);
  } else if (intervalMs != 0) {
    SetTimer(hwnd_, id, intervalMs, nullptr);
  }
  UpdateWallClockWaker();
}

void Form::AlignTimersToWallClock(bool on) {
  if (aligned_ == on) return;
  // Running timers move over: stopped on their present clock, started on the other.
  const std::vector<UINT> running = timerIntervals_;
  for (size_t t = 0; t < running.size(); ++t) SetTimerInterval(static_cast<int>(t), 0);
  aligned_ = on;
  JoinWallClock(on);
  for (size_t t = 0; t < running.size(); ++t) SetTimerInterval(static_cast<int>(t), running[t]);
}

// The forms whose timers keep to the wall clock share two sources of ticks,
// both on the window of the first of them that has one:
// - one window timer at the greatest common divisor of their intervals, for
//   the tenths of a second (cheap, and as steady as window timers are);
// - one waker for the whole seconds, where read-outs turn, so that the tick
//   that shows a new second runs within a millisecond or so of it.
// Each timer ticks once per boundary of its interval, whichever source comes
// first, and at a boundary the forms tick in the order they were aligned (the
// clock window first).
namespace {

constexpr UINT_PTR kWallClockTimerId = 0x5743;  // apart from the forms' own timer ids

// Posted by the shared waker just before each second (see WallClockWaker).
UINT WallClockMessage() {
  static const UINT message = RegisterWindowMessageW(L"Vantrel.WallClockBoundary");
  return message;
}

struct SharedWallClock {
  WallClockWaker waker;
  std::vector<Form*> forms;  // in the order they were aligned
  HWND target = nullptr;     // where the window timer runs and the waker posts
  UINT periodMs = 0;         // of the window timer
};

SharedWallClock& Shared() {
  // Never destroyed: forms leave before the program ends, which stops the
  // waker's thread; a static destructor would run after the GUI is gone.
  static SharedWallClock* const shared = new SharedWallClock;
  return *shared;
}

UINT GreatestCommonDivisor(UINT a, UINT b) {
  while (b != 0) {
    const UINT r = a % b;
    a = b;
    b = r;
  }
  return a;
}

}  // namespace

bool Form::OnWallClock(UINT intervalMs) const {
  return aligned_ && intervalMs != 0 && 1000 % intervalMs == 0;
}

void Form::UpdateWallClockWaker() {
  SharedWallClock& shared = Shared();
  UINT period = 0;
  HWND target = nullptr;
  for (const Form* form : shared.forms) {
    if (!form->hwnd_) continue;
    if (!target) target = form->hwnd_;
    for (const UINT interval : form->timerIntervals_) {
      if (form->OnWallClock(interval)) period = GreatestCommonDivisor(period, interval);
    }
  }
  if (period == 0) target = nullptr;
  if (target == shared.target && period == shared.periodMs) return;
  if (shared.target) KillTimer(shared.target, kWallClockTimerId);
  shared.waker.Stop();
  shared.target = target;
  shared.periodMs = period;
  if (!target) return;
  if (!SetTimer(target, kWallClockTimerId, period, nullptr)) ReportFailedCall(L"SetTimer");
  // Without a waker the seconds still turn, on the window timer.
  if (!shared.waker.Start(target, WallClockMessage())) {
    ReportFailedCall(L"WallClockWaker::Start");
  }
}

void Form::JoinWallClock(bool on) {
  std::vector<Form*>& forms = Shared().forms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (on) forms.push_back(this);
  UpdateWallClockWaker();
}

void Form::OnWallClockWake(WPARAM wp, LPARAM lp) {
  SharedWallClock& shared = Shared();
  // The second the wake was posted for, in two 32-bit halves.
  const LONGLONG boundary = static_cast<LONGLONG>(
      (static_cast<ULONGLONG>(static_cast<DWORD>(wp)) << 32) | static_cast<DWORD>(lp));
  shared.waker.Taken();
  TickAllWallClockForms(shared.waker.AwaitBoundary(boundary));
}

void Form::TickAllWallClockForms(LONGLONG now) {
  // A handler may destroy a form or align another: tick a copy of the list,
  // skipping forms that have left it meanwhile.
  const std::vector<Form*> forms = Shared().forms;
  for (Form* form : forms) {
    const std::vector<Form*>& current = Shared().forms;
    if (std::find(current.begin(), current.end(), form) == current.end()) continue;
    form->TickWallClock(now);
  }
}

void Form::TickWallClock(LONGLONG now) {
  for (size_t t = 0; t < timerIntervals_.size() && hwnd_; ++t) {
    const UINT interval = timerIntervals_[t];
    if (!OnWallClock(interval)) continue;
    const LONGLONG boundary = now / (LONGLONG{interval} * 10000);
    if (boundary == lastBoundary_[t]) continue;
    lastBoundary_[t] = boundary;
    OnTimer(static_cast<int>(t));
  }
}

bool Form::HandleTimerMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WallClockMessage()) {
    OnWallClockWake(wp, lp);
    return true;
  }
  if (msg != WM_TIMER) return false;
  if (wp == kWallClockTimerId) {
    TickAllWallClockForms(WallClockWaker::SystemTimeTicks());
    return true;
  }
  const size_t timer = static_cast<size_t>(wp) - 1;
  if (timer < timerIntervals_.size() && timerIntervals_[timer] != 0) {
    OnTimer(static_cast<int>(timer));
  }
  return true;
}

}  // namespace vantrel::ui
