// Message boxes kept off the monitor on air, on real windows: the box lands
// centred on the monitor chosen from the (pretended) monitors, and stays where
// the system puts it when there is no other monitor. The settings window's
// boxes ("无法保存", the "NTP校时" warnings, which go the same way) and the
// arrangement window's error go there too.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clock/clock_window.h"
#include "config/settings.h"
#include "monitors/monitor_window.h"
#include "resources/monitor_form.h"
#include "settings/settings_window.h"
#include "tests/support/desktop_rects.h"
#include "ui/message_box_win.h"
#include "ui/toolkit.h"

namespace vantrel::ui {

namespace {

using namespace test_monitors;

// The monitors the helper is made to see.
std::vector<DesktopRect> pretended;
std::vector<DesktopRect> Pretended() { return pretended; }

constexpr char kTitle[] = "退出程序";
const std::wstring kWideTitle = L"\u9000\u51fa\u7a0b\u5e8f";
// The title of the box the timer answers.
std::wstring awaitedTitle = kWideTitle;

// The box as it was seen shown, answered Cancel by a timer of the thread
// while the box runs its own message loop.
std::optional<RECT> seenBox;
HWND foundBox = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM) {
  wchar_t name[16] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, name, 16);
  GetWindowTextW(window, title, 64);
  if (std::wstring(name) == L"#32770" && awaitedTitle == title && IsWindowVisible(window)) {
    foundBox = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
  foundBox = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindBox, 0);
  if (!foundBox) return;
  KillTimer(nullptr, timer);
  RECT rect;
  GetWindowRect(foundBox, &rect);
  seenBox = rect;
  PostMessageW(foundBox, WM_COMMAND, IDCANCEL, 0);
}

DesktopRect Desktop(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class MessageBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VantrelMessageBoxTestWindow";
    RegisterClassExW(&wc);
  }

  void TearDown() override {
    SetMonitorLister(nullptr);
    awaitedTitle = kWideTitle;
    for (HWND window : windows) DestroyWindow(window);
  }

  HWND Window(const DesktopRect& at) {
    HWND window = CreateWindowExW(0, L"VantrelMessageBoxTestWindow", L"stand-in", WS_POPUP, at.left,
                                  at.top, at.right - at.left, at.bottom - at.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    windows.push_back(window);
    return window;
  }

  // Shows the box (the plain one when `offAir` is false) and returns where
  // it was while shown.
  static DesktopRect Shown(bool offAir, HWND owner, HWND onAir, HWND working) {
    seenBox.reset();
    SetTimer(nullptr, 0, 20, &AnswerBox);
    const int answer =
        offAir ? ShowMessageOffAir(owner, onAir, working, "确认退出？", kTitle, MB_OKCANCEL)
               : ShowMessage(owner, "确认退出？", kTitle, MB_OKCANCEL);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(seenBox.has_value()) << "the box was not seen";
    return seenBox ? Desktop(*seenBox) : DesktopRect{};
  }

  std::vector<HWND> windows;
};

struct Case {
  const char* name;
  std::vector<DesktopRect> monitors;
  DesktopRect clock;
  std::optional<DesktopRect> settings;  // none: no settings window
  DesktopRect expectedMonitor;
};

TEST_F(MessageBoxTest, TheBoxLandsCentredOnTheChosenMonitor) {
  const Case cases[] = {
      {"settings on the primary, clock on the right",
       {kPrimary, kRight},
       kRight,
       DesktopRect{200, 200, 800, 600},
       kPrimary},
      {"settings over the clock on the primary",
       {kPrimary, kRight},
       kPrimary,
       DesktopRect{200, 200, 800, 600},
       kRight},
      {"settings on the left, clock on the right",
       {kPrimary, kRight, kLeft},
       kRight,
       DesktopRect{-1000, 300, -400, 700},
       kLeft},
      {"no settings window", {kPrimary, kRight}, kRight, std::nullopt, kPrimary},
  };
  HWND plainOwner = Window(kPrimary);
  const DesktopRect plain = Shown(false, plainOwner, nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pretended = c.monitors;
    SetMonitorLister(&Pretended);
    HWND clock = Window(c.clock);
    HWND settings = c.settings ? Window(*c.settings) : nullptr;
    // Owned by the clock, as when the settings window is hidden.
    const DesktopRect box = Shown(true, clock, clock, settings);
    EXPECT_EQ(box, CentredIn(c.expectedMonitor, box.right - box.left, box.bottom - box.top));
    EXPECT_EQ(box.right - box.left, plain.right - plain.left);
    EXPECT_EQ(box.bottom - box.top, plain.bottom - plain.top);
  }
}

TEST_F(MessageBoxTest, WithOneMonitorTheBoxStaysWhereTheSystemPutsIt) {
  struct OneCase {
    const char* name;
    bool pretend;  // else the system's own monitors (one, on the test desktop)
  };
  const OneCase cases[] = {{"one pretended monitor", true}, {"the system's monitors", false}};
  for (const OneCase& c : cases) {
    SCOPED_TRACE(c.name);
    pretended = {kPrimary};
    SetMonitorLister(c.pretend ? &Pretended : nullptr);
    HWND clock = Window(kPrimary);
    HWND settings = Window(DesktopRect{100, 100, 700, 500});
    const DesktopRect plain = Shown(false, clock, nullptr, nullptr);
    EXPECT_EQ(Shown(true, clock, clock, settings), plain);
    EXPECT_EQ(Shown(true, settings, clock, settings), Shown(false, settings, nullptr, nullptr));
  }
}

TEST_F(MessageBoxTest, AClockWithoutSizeLeavesTheBoxWhereTheSystemPutsIt) {
  pretended = {kPrimary, kRight};
  SetMonitorLister(&Pretended);
  HWND clock = Window(DesktopRect{1920, 0, 1920, 0});
  HWND settings = Window(DesktopRect{100, 100, 700, 500});
  const DesktopRect plain = Shown(false, settings, nullptr, nullptr);
  EXPECT_EQ(Shown(true, settings, clock, settings), plain);
}

TEST_F(MessageBoxTest, AMovedBoxLeavesTheNextPlainBoxAlone) {
  HWND owner = Window(kPrimary);
  const DesktopRect plain = Shown(false, owner, nullptr, nullptr);
  pretended = {kPrimary, kRight};
  SetMonitorLister(&Pretended);
  const DesktopRect moved = Shown(true, owner, owner, nullptr);
  EXPECT_GE(moved.left, kRight.left);
  EXPECT_EQ(Shown(false, owner, nullptr, nullptr), plain);
}

void Place(HWND window, const DesktopRect& at) {
  SetWindowPos(window, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

struct WindowCase {
  const char* name;
  std::vector<DesktopRect> monitors;
  DesktopRect clock;
  DesktopRect working;  // the settings window, or the arrangement window's owner
  DesktopRect expectedMonitor;
};

// (A box owned by a window on the primary lands centred there by itself: the
// cases put it elsewhere.)
const WindowCase kWindowCases[] = {
    {"window over the clock on the primary",
     {kPrimary, kRight},
     kPrimary,
     DesktopRect{200, 200, 800, 600},
     kRight},
    {"clock on the right, window on the left",
     {kPrimary, kRight, kLeft},
     kRight,
     DesktopRect{-1000, 300, -400, 700},
     kLeft},
};

// Settings "保存" takes but for what a test empties.
Settings UsableSettings() {
  Settings settings;
  settings.StartTime = "2030/5/1/8/30/0";
  settings.ProgrammeMinutes = std::string("60");
  settings.ResetWaitSeconds = std::string("5");
  return settings;
}

// "保存" refusing an emptied hour: "无法保存" is the settings window's, shown
// through the step its "NTP校时" warnings take too.
TEST_F(MessageBoxTest, TheSettingsWindowsBoxesStayOffTheClock) {
  InitializeToolkit();
  awaitedTitle = L"\u65e0\u6cd5\u4fdd\u5b58";  // 无法保存
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.name);
    pretended = c.monitors;
    SetMonitorLister(&Pretended);
    Settings settings = UsableSettings();
    ClockWindow clock;
    ASSERT_TRUE(clock.Create(nullptr));
    Place(clock.Hwnd(), c.clock);
    SettingsWindow window(settings, clock);
    ASSERT_TRUE(window.Create(clock.Hwnd()));
    Place(window.Hwnd(), c.working);
    window.SetText(SettingsControl::StartHour, "");
    seenBox.reset();
    SetTimer(nullptr, 0, 20, &AnswerBox);
    window.SaveSettings();
    ASSERT_TRUE(seenBox.has_value()) << "no box";
    const DesktopRect box = Desktop(*seenBox);
    EXPECT_EQ(box, CentredIn(c.expectedMonitor, box.right - box.left, box.bottom - box.top));
    window.Destroy();
    clock.Destroy();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// The arrangement window: a placement clicked with no monitor chosen for it.
HWND arrangement = nullptr;
bool placementClicked = false;

BOOL CALLBACK FindArrangement(HWND window, LPARAM) {
  wchar_t title[32] = {};
  GetWindowTextW(window, title, 32);
  if (std::wstring(title) == L"\u81ea\u52a8\u8ba1\u7b97" && IsWindowVisible(window)) {  // 自动计算
    arrangement = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK DriveArrangement(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!arrangement) EnumThreadWindows(GetCurrentThreadId(), &FindArrangement, 0);
  if (!arrangement) return;
  if (!placementClicked) {
    placementClicked = true;
    PostMessageW(GetDlgItem(arrangement, 1000 + static_cast<int>(MonitorControl::BelowLeft)),
                 BM_CLICK, 0, 0);
    return;
  }
  if (seenBox) {
    KillTimer(nullptr, timer);
    PostMessageW(arrangement, WM_CLOSE, 0, 0);
    return;
  }
  AnswerBox(nullptr, 0, 0, 0);
}

TEST_F(MessageBoxTest, TheArrangementWindowsErrorStaysOffTheClock) {
  awaitedTitle = L"\u9519\u8bef";  // 错误
  // The arrangement window centres itself over its owner within the real
  // screen, which is the pretended primary: the owner stays there.
  const WindowCase cases[] = {
      {"clock on the primary",
       {kPrimary, kRight},
       kPrimary,
       DesktopRect{200, 200, 800, 600},
       kRight},
      {"clock on the primary, three monitors",
       {kAbove, kPrimary, kLeft},
       kPrimary,
       DesktopRect{200, 200, 800, 600},
       kAbove},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    pretended = c.monitors;
    SetMonitorLister(&Pretended);
    HWND clock = Window(c.clock);
    HWND owner = Window(c.working);
    arrangement = nullptr;
    placementClicked = false;
    seenBox.reset();
    SetTimer(nullptr, 0, 50, &DriveArrangement);
    bool placed = false;
    OpenMonitorWindow(owner, clock, [&placed](int, int) { placed = true; });
    ASSERT_TRUE(seenBox.has_value()) << "no box";
    EXPECT_FALSE(placed);
    const DesktopRect box = Desktop(*seenBox);
    EXPECT_EQ(box, CentredIn(c.expectedMonitor, box.right - box.left, box.bottom - box.top));
  }
}

}  // namespace
}  // namespace vantrel::ui
