// The clock window as its description builds it, before any layout.

#include "clock/clock_window.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/local_clock_win.h"
#include "ui/text_win.h"

namespace vantrel {
namespace {

class ClockWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::InitializeToolkit(); }
  void SetUp() override { ASSERT_TRUE(window.Create(nullptr)); }
  void TearDown() override {
    window.Destroy();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  }
  ClockWindow window;
};

TEST_F(ClockWindowTest, IsABorderlessVisibleWindow) {
  HWND hwnd = window.Hwnd();
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_EQ(std::wstring(title), L"Vantrel");
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(ClockWindowTest, ShowsTheSixLabelsUnderTheirRoleNames) {
  struct Expected {
    ClockControl control;
    const char* name;
    const char* text;
  };
  const Expected expected[] = {
      {ClockControl::BeijingCaption, "BeijingCaption", "北京时间："},
      {ClockControl::StartCaption, "StartCaption", "开播正计："},
      {ClockControl::EndCaption, "EndCaption", "结束倒计："},
      {ClockControl::BeijingReadout, "BeijingReadout", "00:00:00"},
      {ClockControl::StartReadout, "StartReadout", "00:00:00"},
      {ClockControl::EndReadout, "EndReadout", "00:00:00"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(window.IndexOf(e.name), static_cast<int>(e.control));
    HWND label = window.ControlHwnd(e.control);
    ASSERT_NE(label, nullptr);
    // The window text is what a screen reader or a probe sees.
    wchar_t text[64] = {};
    GetWindowTextW(label, text, 64);
    EXPECT_EQ(Gbk(text), e.text);
    EXPECT_EQ(window.LabelText(e.control), e.text);
  }
}

TEST_F(ClockWindowTest, TheEndTimerStartsStopped) {
  EXPECT_EQ(window.TimerInterval(ClockTimer::Clock), 100u);
  EXPECT_EQ(window.TimerInterval(ClockTimer::Start), 100u);
  EXPECT_EQ(window.TimerInterval(ClockTimer::End), 0u);
  EXPECT_EQ(window.TimerInterval(ClockTimer::Supervisor), 100u);
}

TEST_F(ClockWindowTest, TimersTickThroughTheMessageLoop) {
  int ticks[kClockTimerCount] = {};
  window.onTick = [&](ClockTimer t) { ++ticks[static_cast<int>(t)]; };
  const ULONGLONG end = GetTickCount64() + 450;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_GE(ticks[static_cast<int>(ClockTimer::Clock)], 2);
  EXPECT_GE(ticks[static_cast<int>(ClockTimer::Start)], 2);
  EXPECT_EQ(ticks[static_cast<int>(ClockTimer::End)], 0);  // created stopped
  EXPECT_GE(ticks[static_cast<int>(ClockTimer::Supervisor)], 2);
}

TEST_F(ClockWindowTest, AScheduleChangeReachesTheOwnerAtOnce) {
  window.ScheduleChanged();  // nobody listening: nothing happens
  int changes = 0;
  window.onScheduleChanged = [&] {
    ++changes;
    window.SetLabelText(ClockControl::EndReadout, "00:29:59");
  };
  window.ScheduleChanged();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(window.LabelText(ClockControl::EndReadout), "00:29:59");
}

// The zone's rules are read again when the system says the zone or the clock changed; the window
// goes on as before.
TEST_F(ClockWindowTest, ZoneAndTimeChangesAreTakenIn) {
  for (const UINT message : {UINT{WM_TIMECHANGE}, UINT{WM_SETTINGCHANGE}}) {
    SendMessageW(window.Hwnd(), message, 0, 0);
    EXPECT_TRUE(IsWindow(window.Hwnd()));
    EXPECT_FALSE(LocalZoneRefreshDue());
    const SYSTEMTIME now = LocalClockNow();
    SYSTEMTIME platform;
    GetLocalTime(&platform);
    // Minutes of the day apart, around midnight too: at most the one that may turn in between.
    const int apart =
        ((now.wHour * 60 + now.wMinute) - (platform.wHour * 60 + platform.wMinute) + 1440) % 1440;
    EXPECT_TRUE(apart == 0 || apart == 1 || apart == 1439) << apart;
  }
}

TEST_F(ClockWindowTest, ChangingALabelTextRepaintsOnlyItsBox) {
  HWND hwnd = window.Hwnd();
  UpdateWindow(hwnd);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(hwnd, &dirty, FALSE));
  window.SetLabelText(ClockControl::BeijingReadout, "12:34:56");
  ASSERT_TRUE(GetUpdateRect(hwnd, &dirty, FALSE));
  EXPECT_EQ(dirty.left, 360);
  EXPECT_EQ(dirty.top, 32);
  EXPECT_EQ(dirty.right, 460);
  EXPECT_EQ(dirty.bottom, 132);
  UpdateWindow(hwnd);
  // Writing the same text again costs nothing.
  window.SetLabelText(ClockControl::BeijingReadout, "12:34:56");
  EXPECT_FALSE(GetUpdateRect(hwnd, &dirty, FALSE));
}

// The end row's overtime "+" hangs in the margin left of the box: the margin is repainted when
// the sign comes and goes, and a count with the sign repaints the box alone, as without it.
TEST_F(ClockWindowTest, AnOvertimeSignRepaintsTheMarginOnlyWhenItComesOrGoes) {
  HWND hwnd = window.Hwnd();
  struct Step {
    const char* text;
    bool margin;  // the dirty area reaches left of the box
  };
  const Step steps[] = {
      {"00:00:01", false}, {"+00:00:00", true}, {"+00:00:01", false},
      {"+00:00:02", false}, {"00:00:00", true}, {"00:00:00", false},
  };
  for (const Step& step : steps) {
    UpdateWindow(hwnd);
    window.SetLabelText(ClockControl::EndReadout, step.text);
    RECT dirty{};
    const bool any = GetUpdateRect(hwnd, &dirty, FALSE);
    if (!any) {
      // Only the unchanged text paints nothing at all.
      EXPECT_STREQ(step.text, "00:00:00") << step.text;
      continue;
    }
    EXPECT_EQ(dirty.top, 192) << step.text;
    EXPECT_EQ(dirty.right, 492) << step.text;
    if (step.margin) {
      EXPECT_LT(dirty.left, 392) << step.text;
      EXPECT_GT(dirty.left, 392 - 100) << step.text;  // a sign's width, not the row's
    } else {
      EXPECT_EQ(dirty.left, 392) << step.text;
    }
  }
}

TEST_F(ClockWindowTest, DestroyingTheWindowEndsTheMessageLoop) {
  window.Destroy();
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) quit = true;
  }
  EXPECT_TRUE(quit);
  EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
}  // namespace vantrel
