// Message boxes kept off the monitor on air, on real windows: the box lands
// centred on the monitor chosen from the (pretended) monitors, and stays where
// the system puts it when there is no other monitor.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// The box as it was seen shown, answered Cancel by a timer of the thread
// while the box runs its own message loop.
std::optional<RECT> seenBox;
HWND foundBox = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM) {
  wchar_t name[16] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, name, 16);
  GetWindowTextW(window, title, 64);
  if (std::wstring(name) == L"#32770" && kWideTitle == title && IsWindowVisible(window)) {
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

}  // namespace
}  // namespace vantrel::ui
