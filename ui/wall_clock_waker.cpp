#include "ui/wall_clock_waker.h"

#include "ui/system_clock.h"

#include <algorithm>

namespace vantrel::ui {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

constexpr LONGLONG kTicksPerMs = 10000;  // file-time ticks of 100 ns
// Each boundary (where read-outs of seconds turn) gets a head start: the window
// is woken a little before and waits for the exact moment on the CPU
// (AwaitBoundary), so that the delays of waking threads on a busy PC fall
// before the boundary rather than after it. The head start follows how late
// the wakes have lately reached the window, from the timer through the message
// (a maximum that fades by 1/8 per wake), plus a margin, within these bounds;
// it costs about the margin in CPU time once a second.
constexpr LONGLONG kMinHeadStartTicks = 10000;
constexpr LONGLONG kMaxHeadStartTicks = 50000;
constexpr LONGLONG kTicksPerSecond = 10000000;

using PeriodCall = UINT(WINAPI*)(UINT);

// timeBeginPeriod or timeEndPeriod of winmm.dll, loaded only where it is needed.
PeriodCall TimerPeriodCall(const char* name) {
  static const HMODULE winmm = LoadLibraryW(L"winmm.dll");
  if (!winmm) return nullptr;
  return reinterpret_cast<PeriodCall>(reinterpret_cast<void*>(GetProcAddress(winmm, name)));
}

}  // namespace

LONGLONG WallClockWaker::SystemTimeTicks() {
  const FILETIME now = SystemClockNow();
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) |
                               now.dwLowDateTime);
}

bool WallClockWaker::Start(HWND window, UINT message) {
  Stop();
  if (!window) return false;
  window_ = window;
  message_ = message;
  // Windows before 10 1803 refuse the high-resolution flag.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  highResolution_ = timer_ != nullptr;
  if (!timer_) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!timer_ || !stop_) {
    Stop();
    return false;
  }
  if (!highResolution_) {
    // An ordinary waitable timer fires on the system timer's period: 1 ms,
    // only for as long as the waker runs.
    if (const PeriodCall begin = TimerPeriodCall("timeBeginPeriod")) {
      raisedResolution_ = begin(1) == 0;  // TIMERR_NOERROR
    }
  }
  posted_.store(false);
  thread_ = CreateThread(nullptr, 64 * 1024, &WallClockWaker::ThreadMain, this,
                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread_) {
    Stop();
    return false;
  }
  // It only waits and posts; a higher priority keeps it on time on a busy PC.
  SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
  return true;
}

void WallClockWaker::Stop() {
  if (thread_) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (timer_) CloseHandle(timer_);
  if (stop_) CloseHandle(stop_);
  timer_ = stop_ = nullptr;
  if (raisedResolution_) {
    if (const PeriodCall end = TimerPeriodCall("timeEndPeriod")) end(1);
    raisedResolution_ = false;
  }
  highResolution_ = false;
}

DWORD WINAPI WallClockWaker::ThreadMain(void* self) {
  static_cast<WallClockWaker*>(self)->Run();
  return 0;
}

void WallClockWaker::Run() {
  const auto nextAfter = [](LONGLONG t) { return (t / kTicksPerSecond + 1) * kTicksPerSecond; };
  HANDLE waits[2] = {stop_, timer_};
  LONGLONG now = SystemTimeTicks();
  LONGLONG boundary = nextAfter(now);
  LONGLONG lateness = 0;
  for (;;) {
    lateness = std::max(lateness, takenLate_.exchange(0));
    const LONGLONG headStart =
        std::clamp(lateness + kMinHeadStartTicks, kMinHeadStartTicks, kMaxHeadStartTicks);
    const LONGLONG wakeAt = boundary - headStart;
    if (now >= wakeAt) {
      if (!posted_.exchange(true)) {
        postedWakeAt_.store(wakeAt);
        const auto bits = static_cast<ULONGLONG>(boundary);
        PostMessageW(window_, message_, static_cast<WPARAM>(bits >> 32),
                     static_cast<LPARAM>(bits & 0xFFFFFFFFu));
      }
      boundary = nextAfter(now > boundary ? now : boundary);
      continue;
    }
    if (boundary - now > 2 * kTicksPerSecond) {
      // The clock was set back: aim at the next boundary from the new time.
      boundary = nextAfter(now);
      continue;
    }
    LARGE_INTEGER due;
    due.QuadPart = -(wakeAt - now);  // negative: relative to now
    if (!SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) return;
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    now = SystemTimeTicks();
    lateness = std::max(now - wakeAt, lateness - lateness / 8);
  }
}

void WallClockWaker::Taken() {
  const LONGLONG late = SystemTimeTicks() - postedWakeAt_.load();
  // A wake taken after a clock change or a long stall says nothing of the way.
  if (late > 0 && late < kTicksPerSecond) takenLate_.store(late);
  posted_.store(false);
}

LONGLONG WallClockWaker::AwaitBoundary(LONGLONG boundary) {
  LONGLONG now = SystemTimeTicks();
  // Never longer than a head start, whatever happened to the clock meanwhile.
  const LONGLONG giveUp = now + kMaxHeadStartTicks + kTicksPerMs;
  while (now < boundary && now < giveUp) {
    YieldProcessor();
    now = SystemTimeTicks();
  }
  return now;
}

}  // namespace vantrel::ui
