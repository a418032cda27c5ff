// The cost of one tick of each of the clock window's four timers, on a real clock window laid out
// over monitor 1 as the studio runs it: the clock read, the decision with the system's zone
// conversions, and the label writes, the same steps the application's tick handler takes. The
// schedule has a start a few minutes ago and a 60-minute programme, so every timer does its full
// work.
//
//   tick_bench [SECONDS]
//
// Prints one line per handler with the median and the 99th percentile in microseconds, one line
// for the repaint a changed read-out costs, and then the CPU share of this process while the
// window runs on its own timers, aligned to the wall clock, for SECONDS (default 10, 0 skips it).

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/toolkit.h"
#include "clock/clock_window.h"
#include "clock/countdown.h"
#include "clock/date_time.h"
#include "clock/system_zones.h"
#include "config/settings.h"

namespace vantrel {
namespace {

constexpr int kWarmUp = 200;
constexpr int kIterations = 20000;
// Window messages (paints, timers) are let through between batches, outside the timed region.
constexpr int kBatch = 500;
constexpr UINT kTickMs = 100;
constexpr char kZeroTime[] = "00:00:00";

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

double TicksToMicroseconds(LONGLONG ticks) {
  static const double per_second = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
  }();
  return static_cast<double>(ticks) * 1e6 / per_second;
}

template <typename Body>
void Measure(const char* name, Body body, int iterations = kIterations) {
  for (int i = 0; i < kWarmUp; ++i) body();
  PumpMessages();
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(iterations));
  for (int i = 0; i < iterations; ++i) {
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    body();
    QueryPerformanceCounter(&after);
    samples.push_back(TicksToMicroseconds(after.QuadPart - before.QuadPart));
    if ((i + 1) % kBatch == 0) PumpMessages();
  }
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) {
    return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))];
  };
  std::printf("%s: median_us=%.1f p99_us=%.1f\n", name, at(0.5), at(0.99));
  std::fflush(stdout);
}

// The four handlers' bodies, as the application runs them on its settings record.
class Handlers {
 public:
  Handlers(ClockWindow& clock, Settings& settings) : clock_(clock), settings_(settings) {}

  void Clock() {
    const DateTime now = Now();
    clock_.SetLabelText(ClockControl::BeijingReadout, ClockTickText(now));
  }

  void Start() {
    const DateTime now = Now();
    const StartTickResult result = StartTick(now, CurrentSchedule());
    started_ = result.started;
    clock_.SetLabelText(ClockControl::StartCaption, result.caption);
    clock_.SetLabelText(ClockControl::StartReadout, result.readout);
  }

  void End() {
    const DateTime now = Now();
    const EndTickResult result = EndTick(now, CurrentSchedule(), zones_);
    clock_.SetLabelText(ClockControl::EndReadout, result.readout);
    if (result.stop) clock_.SetTimerInterval(ClockTimer::End, 0);
  }

  void Supervisor() {
    const DateTime now = Now();
    const SupervisorResult result = SupervisorTick(now, CurrentSchedule(), started_, zones_);
    // The roll-over's save to config.ini is left out: this schedule never rolls over.
    if (result.newStartTime) settings_.StartTime = *result.newStartTime;
    if (result.endTimer == SupervisorResult::EndTimer::Run) {
      clock_.SetTimerInterval(ClockTimer::End, kTickMs);
    } else if (result.endTimer == SupervisorResult::EndTimer::Stop) {
      clock_.SetTimerInterval(ClockTimer::End, 0);
    }
    if (result.resetEndReadout) clock_.SetLabelText(ClockControl::EndReadout, kZeroTime);
  }

  void OnTick(ClockTimer timer) {
    switch (timer) {
      case ClockTimer::Clock:
        Clock();
        break;
      case ClockTimer::Start:
        Start();
        break;
      case ClockTimer::End:
        End();
        break;
      case ClockTimer::Supervisor:
        Supervisor();
        break;
      default:
        break;
    }
  }

 private:
  Schedule CurrentSchedule() const {
    return Schedule{settings_.StartTime, settings_.ProgrammeMinutes, settings_.AutoReset,
                    settings_.ResetWaitSeconds};
  }

  ClockWindow& clock_;
  Settings& settings_;
  const SystemZoneConversions zones_;
  bool started_ = true;  // as the start caption reads
};

ULONGLONG ProcessCpuTicks() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

// The window on its own timers, with the message loop the program has; one tick handler call
// per WM_TIMER, the repaints as they fall due.
void RunOnTimers(ClockWindow& clock, Handlers& handlers, int seconds) {
  int ticks = 0;
  clock.onTick = [&](ClockTimer timer) {
    ++ticks;
    handlers.OnTick(timer);
  };
  clock.AlignTimersToWallClock(true);
  PumpMessages();
  const ULONGLONG cpu_before = ProcessCpuTicks();
  const ULONGLONG wall_before = GetTickCount64();
  const ULONGLONG deadline = wall_before + static_cast<ULONGLONG>(seconds) * 1000;
  MSG msg;
  while (GetTickCount64() < deadline && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  const double cpu_ms = static_cast<double>(ProcessCpuTicks() - cpu_before) / 10000.0;
  const double wall_ms = static_cast<double>(GetTickCount64() - wall_before);
  clock.onTick = nullptr;
  std::printf("timers running %d s: ticks=%d cpu_pct=%.2f (this process only)\n", seconds, ticks,
              100.0 * cpu_ms / wall_ms);
  std::fflush(stdout);
}

int Run(int loop_seconds) {
  ui::InitializeToolkit();
  ClockWindow clock;
  if (!clock.Create(nullptr)) {
    std::fprintf(stderr, "the clock window could not be created\n");
    return 1;
  }
  // Monitor 1, no offsets, caption margin 10, read-out margin 30, font size 300.
  clock.LayOut(1, 0, 0, 10, 30, 300);
  PumpMessages();

  Settings settings;
  settings.StartTime = FormatSlashForm(AddSeconds(Now(), -5 * 60));
  settings.ProgrammeMinutes = "60";
  settings.AutoReset = std::string(kFlagOff);
  settings.ResetWaitSeconds = "0";
  Handlers handlers(clock, settings);

  Measure("tick clock", [&] { handlers.Clock(); });
  Measure("tick start", [&] { handlers.Start(); });
  Measure("tick end", [&] { handlers.End(); });
  Measure("tick supervisor", [&] { handlers.Supervisor(); });

  // Once a second each read-out gets a new text and its box is drawn again; here the paint is
  // forced at once instead of waiting for the message loop.
  bool odd = false;
  Measure(
      "repaint readout",
      [&] {
        odd = !odd;
        clock.SetLabelText(ClockControl::BeijingReadout, odd ? "20:05:01" : "20:05:02");
        UpdateWindow(clock.Hwnd());
      },
      kIterations / 10);

  if (loop_seconds > 0) RunOnTimers(clock, handlers, loop_seconds);

  clock.Destroy();
  return 0;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::Run(argc > 1 ? std::atoi(argv[1]) : 10); }
