// Start-up of the program: what the clock window shows in its first frame.

#include "app/application.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "clock/countdown.h"
#include "clock/date_time.h"

namespace vantrel {
namespace {

struct FirstFrame {
  Application* app = nullptr;
  bool shown = false;
  std::string time, start;
};
FirstFrame firstFrame;

// Records the read-outs at the moment the clock window is first shown, before
// any paint.
LRESULT CALLBACK WatchShow(int code, WPARAM wp, LPARAM lp) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && firstFrame.app && !firstFrame.shown &&
      call->hwnd == firstFrame.app->Clock().Hwnd() && call->message == WM_SHOWWINDOW &&
      call->wParam) {
    firstFrame.shown = true;
    firstFrame.time = firstFrame.app->Clock().LabelText(ClockControl::BeijingReadout);
    firstFrame.start = firstFrame.app->Clock().LabelText(ClockControl::StartReadout);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Every step of the PC clock is counted once, by whichever way it is told.
// (One Application per process: the single-instance marker stays.)
void ExpectStepsCounted(Application& app) {
  ASSERT_NE(app.Settings(), nullptr);
  const struct {
    const char* what;
    void (*make)(Application&);
    std::uint64_t steps;  // counted by it
  } cases[] = {
      {"the system reports a change of the clock",
       [](Application& a) { SendMessageW(a.Clock().Hwnd(), WM_TIMECHANGE, 0, 0); }, 1},
      {"a setting changed, not the clock",
       [](Application& a) { SendMessageW(a.Clock().Hwnd(), WM_SETTINGCHANGE, 0, 0); }, 0},
      {"\"NTP校时\" set the clock", [](Application& a) { a.Settings()->onClockSet(); }, 1},
      {"a second of the clock window's ticks, the clock not stepped",
       [](Application&) {
         const DWORD until = GetTickCount() + 1000;
         MSG msg;
         while (GetTickCount() < until) {
           while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
           Sleep(10);
         }
       },
       0},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = app.ClockSteps();
    c.make(app);
    EXPECT_EQ(app.ClockSteps() - before, c.steps) << c.what;
  }
}

TEST(ApplicationTest, TheClockIsFirstShownWithTheCurrentTime) {
  ui::InitializeToolkit();
  Application app;
  firstFrame.app = &app;
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &WatchShow, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const DateTime before = Now();
  const bool created = app.Clock().Create(nullptr);
  const DateTime after = Now();
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(created);
  ASSERT_TRUE(firstFrame.shown);
  EXPECT_TRUE(firstFrame.time == ClockTickText(before) || firstFrame.time == ClockTickText(after))
      << firstFrame.time;
  // Whatever the start in config.ini beside the test (none at all reads as long past), the
  // start read-out shows the time to or since it, not the placeholder.
  EXPECT_NE(firstFrame.start, "00:00:00");
  ExpectStepsCounted(app);
  if (app.Settings()) app.Settings()->Destroy();
  app.Clock().Destroy();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

}  // namespace
}  // namespace vantrel
