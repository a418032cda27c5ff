// The clock window as its description builds it, before any layout.

#include "clock/clock_window.h"

#include <gtest/gtest.h>

#include <string>

#include "app/text_win.h"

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

TEST_F(ClockWindowTest, IsABorderlessVisibleWindowAtItsDesignPlace) {
  HWND hwnd = window.Hwnd();
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_EQ(std::wstring(title), L"Vantrel");
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 50);
  EXPECT_EQ(rc.top, 50);
  EXPECT_EQ(rc.right - rc.left, 579);
  EXPECT_EQ(rc.bottom - rc.top, 407);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(ClockWindowTest, HasTheSixLabelsWithTheirTextsAndPlaces) {
  struct Expected {
    clock_form::Control control;
    const char* name;
    const char* text;
    int left, top;
  };
  const Expected expected[] = {
      {clock_form::标签1, "标签1", "北京时间：", 80, 24},
      {clock_form::标签2, "标签2", "开播正计：", 72, 104},
      {clock_form::标签3, "标签3", "结束倒计：", 64, 208},
      {clock_form::北京时间, "北京时间", "00:00:00", 360, 32},
      {clock_form::开播计时, "开播计时", "00:00:00", 408, 112},
      {clock_form::结束计时, "结束计时", "00:00:00", 392, 192},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(window.IndexOf(e.name), e.control);
    HWND label = window.ControlHwnd(e.control);
    ASSERT_NE(label, nullptr);
    // The window text is what a screen reader or a probe sees.
    wchar_t text[64] = {};
    GetWindowTextW(label, text, 64);
    EXPECT_EQ(Gbk(text), e.text);
    EXPECT_EQ(window.Text(e.control), e.text);
    RECT rc{};
    GetWindowRect(label, &rc);
    MapWindowPoints(nullptr, window.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, e.left);
    EXPECT_EQ(rc.top, e.top);
    EXPECT_EQ(rc.right - rc.left, 100);
    EXPECT_EQ(rc.bottom - rc.top, 100);
  }
}

TEST_F(ClockWindowTest, TimersStartWithTheirDesignIntervals) {
  EXPECT_EQ(window.TimerInterval(clock_form::时钟1), 100u);
  EXPECT_EQ(window.TimerInterval(clock_form::时钟2), 100u);
  EXPECT_EQ(window.TimerInterval(clock_form::时钟3), 0u);
  EXPECT_EQ(window.TimerInterval(clock_form::时钟4), 100u);
}

TEST_F(ClockWindowTest, TimersTickThroughTheMessageLoop) {
  int ticks[clock_form::kTimerCount] = {};
  window.onTick = [&](clock_form::Timer t) { ++ticks[t]; };
  const ULONGLONG end = GetTickCount64() + 450;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_GE(ticks[clock_form::时钟1], 2);
  EXPECT_GE(ticks[clock_form::时钟2], 2);
  EXPECT_EQ(ticks[clock_form::时钟3], 0);  // created stopped
  EXPECT_GE(ticks[clock_form::时钟4], 2);
}

TEST_F(ClockWindowTest, ResettingTheEndCountdownStopsItsTimerAtZero) {
  int endTicks = 0;
  window.onTick = [&](clock_form::Timer t) { endTicks += t == clock_form::时钟3; };
  window.SetTimerInterval(clock_form::时钟3, 100);
  window.SetLabelText(clock_form::结束计时, "00:29:59");
  window.ResetEndCountdown();
  EXPECT_EQ(window.TimerInterval(clock_form::时钟3), 0u);
  EXPECT_EQ(window.LabelText(clock_form::结束计时), "00:00:00");
  // No end tick is left queued to write over it.
  const ULONGLONG end = GetTickCount64() + 300;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_EQ(endTicks, 0);
  EXPECT_EQ(window.LabelText(clock_form::结束计时), "00:00:00");
}

TEST_F(ClockWindowTest, ChangingALabelTextRepaintsOnlyItsBox) {
  HWND hwnd = window.Hwnd();
  UpdateWindow(hwnd);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(hwnd, &dirty, FALSE));
  window.SetLabelText(clock_form::北京时间, "12:34:56");
  ASSERT_TRUE(GetUpdateRect(hwnd, &dirty, FALSE));
  EXPECT_EQ(dirty.left, 360);
  EXPECT_EQ(dirty.top, 32);
  EXPECT_EQ(dirty.right, 460);
  EXPECT_EQ(dirty.bottom, 132);
  UpdateWindow(hwnd);
  // Writing the same text again costs nothing.
  window.SetLabelText(clock_form::北京时间, "12:34:56");
  EXPECT_FALSE(GetUpdateRect(hwnd, &dirty, FALSE));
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
