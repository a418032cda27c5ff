// Start-up of the program: what the clock window shows in its first frame.

#include "app/application.h"

#include <gtest/gtest.h>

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
  if (app.Settings()) app.Settings()->Destroy();
  app.Clock().Destroy();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

}  // namespace
}  // namespace vantrel
