// The single-instance guard: the named marker, the search for the running
// copy's window and bringing it forward, and a second copy refused end to end
// (this test program starts a copy of itself for that).

#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop_rects.h"
#include "ui/message_box_win.h"

namespace vantrel {
namespace {

const wchar_t kClass[] = L"VantrelInstanceTestWindow";
// Skipping this id skips no process that runs a program file.
constexpr DWORD kNoProcess = 0;
constexpr UINT kSlowMessage = WM_APP + 3;
bool slowMessageRan = false;

LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kSlowMessage) {
    slowMessageRan = true;
    Sleep(150);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

std::wstring ModulePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring OwnExeName() {
  const std::wstring path = ModulePath();
  return path.substr(path.find_last_of(L"\\/") + 1);
}

std::string UniqueMarker(const char* what) {
  return std::string("VantrelTest-") + what + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount());
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &TestProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
  }

  void TearDown() override {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) DestroyWindow(*it);
    Pump();
    slowMessageRan = false;
  }

  HWND Make(DWORD style, HWND owner = nullptr, DWORD exStyle = 0) {
    HWND hwnd = CreateWindowExW(exStyle, kClass, L"instance test", style, 100, 100, 300, 200, owner,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(hwnd, nullptr);
    windows.push_back(hwnd);
    Pump();
    return hwnd;
  }

  std::vector<HWND> windows;
};

TEST_F(SingleInstanceTest, TheFirstClaimMarksTheCopyAndLaterClaimsSeeTheMarker) {
  const std::string name = UniqueMarker("claim");
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_TRUE(ClaimInstanceMarker(name));
  // The marker stays while this process runs.
  HANDLE opened = OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str());
  EXPECT_NE(opened, nullptr);
  if (opened) CloseHandle(opened);
  EXPECT_FALSE(ClaimInstanceMarker(name));
  EXPECT_FALSE(ClaimInstanceMarker(name));
  EXPECT_TRUE(ClaimInstanceMarker(UniqueMarker("other")));
}

TEST_F(SingleInstanceTest, FindsTheVisibleParentlessWindowWhateverTheLetterCase) {
  HWND main = Make(WS_POPUP | WS_VISIBLE);
  // Owned windows lie above their owner and report it as their parent.
  Make(WS_POPUP | WS_VISIBLE, main);
  std::wstring upper = OwnExeName(), lower = OwnExeName();
  CharUpperW(upper.data());
  CharLowerW(lower.data());
  for (const std::wstring& name : {OwnExeName(), upper, lower}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(FindRunningInstanceWindow(name, kNoProcess), main);
  }
}

TEST_F(SingleInstanceTest, TheSearchSkipsTheSearchingProcess) {
  HWND main = Make(WS_POPUP | WS_VISIBLE);
  ASSERT_EQ(FindRunningInstanceWindow(OwnExeName(), kNoProcess), main);
  // No other process runs this program: a copy searching finds none of its own windows.
  EXPECT_EQ(FindRunningInstanceWindow(OwnExeName(), GetCurrentProcessId()), nullptr);
  EXPECT_EQ(FindRunningInstanceWindow(), nullptr);
}

TEST_F(SingleInstanceTest, SkipsHiddenWindows) {
  HWND hidden = Make(WS_POPUP);
  Make(WS_POPUP | WS_VISIBLE, hidden);
  EXPECT_EQ(FindRunningInstanceWindow(OwnExeName(), kNoProcess), nullptr);
  HWND second = Make(WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(FindRunningInstanceWindow(OwnExeName(), kNoProcess), second);
}

TEST_F(SingleInstanceTest, NoProcessOfThatNameFindsNothing) {
  Make(WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(FindRunningInstanceWindow(L"no-such-program.exe", kNoProcess), nullptr);
  EXPECT_EQ(FindRunningInstanceWindow(L"", kNoProcess), nullptr);
}

TEST_F(SingleInstanceTest, PendingMessagesRunDuringTheSearchWhichGivesUpAfter100Ms) {
  HWND main = Make(WS_POPUP | WS_VISIBLE);
  HWND popup = Make(WS_POPUP | WS_VISIBLE, main);
  // Passing the popup lets this message run; it outlasts the search.
  PostMessageW(popup, kSlowMessage, 0, 0);
  const DWORD start = GetTickCount();
  EXPECT_EQ(FindRunningInstanceWindow(OwnExeName(), kNoProcess), nullptr);
  EXPECT_TRUE(slowMessageRan);
  EXPECT_LT(GetTickCount() - start, 1000u);
  // Without the delay the same search reaches the window.
  EXPECT_EQ(FindRunningInstanceWindow(OwnExeName(), kNoProcess), main);
}

TEST_F(SingleInstanceTest, BringingForwardShowsAHiddenWindowWithoutMakingItTopmost) {
  HWND hwnd = Make(WS_POPUP, nullptr, WS_EX_TOPMOST);
  ASSERT_FALSE(IsWindowVisible(hwnd));
  BringWindowForward(hwnd);
  Pump();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(GetActiveWindow(), hwnd);
}

TEST_F(SingleInstanceTest, BringingForwardRestoresAMinimisedWindowAndActivatesIt) {
  HWND target = Make(WS_POPUP | WS_VISIBLE);
  RECT before{};
  GetWindowRect(target, &before);
  HWND other = Make(WS_POPUP | WS_VISIBLE);
  ShowWindow(target, SW_MINIMIZE);
  SetActiveWindow(other);
  Pump();
  ASSERT_TRUE(IsIconic(target));
  ASSERT_EQ(GetActiveWindow(), other);

  BringWindowForward(target);
  Pump();
  EXPECT_FALSE(IsIconic(target));
  EXPECT_EQ(GetActiveWindow(), target);
  RECT after{};
  GetWindowRect(target, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
}

// The monitors the copy is made to see: VANTREL_TEST_MONITORS, rectangles
// "left,top,right,bottom" parted by ";".
std::vector<ui::DesktopRect> pretendedMonitors;
std::vector<ui::DesktopRect> PretendedMonitors() { return pretendedMonitors; }

std::string MonitorsText(const std::vector<ui::DesktopRect>& monitors) {
  std::string text;
  for (const ui::DesktopRect& r : monitors) {
    if (!text.empty()) text += ";";
    text += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
            "," + std::to_string(r.bottom);
  }
  return text;
}

// The copy started by the test below: runs the guard, then ends with 7 if the
// guard let it go on.
TEST(SingleInstanceSecondCopy, DISABLED_RunsTheGuard) {
  const char* marker = std::getenv("VANTREL_TEST_MARKER");
  ASSERT_NE(marker, nullptr);
  const char* monitors = std::getenv("VANTREL_TEST_MONITORS");
  if (monitors && *monitors) {
    std::string rest = monitors;
    while (!rest.empty()) {
      const size_t end = rest.find(';');
      ui::DesktopRect r;
      ASSERT_EQ(std::sscanf(rest.substr(0, end).c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right,
                            &r.bottom),
                4);
      pretendedMonitors.push_back(r);
      rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    ui::SetMonitorLister(&PretendedMonitors);
  }
  SingleInstanceGuard(marker, "请勿重复运行程序。", MB_ICONINFORMATION);
  ExitProcess(7);
}

// The copy started by the test below: with a visible window of its own, searches for the running
// copy and ends with 1 when it found a window of the process that started it, 2 when one of its
// own, 3 when none.
TEST(SingleInstanceSecondCopy, DISABLED_SearchesWithAWindowOfItsOwn) {
  const char* parent = std::getenv("VANTREL_TEST_PARENT");
  ASSERT_NE(parent, nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VantrelInstanceTestCopyWindow";
  RegisterClassExW(&wc);
  HWND own = CreateWindowExW(0, wc.lpszClassName, L"second copy", WS_POPUP | WS_VISIBLE, 50, 50,
                             200, 100, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(own, nullptr);
  Pump();
  HWND found = FindRunningInstanceWindow();
  DWORD owner = 0;
  if (found) GetWindowThreadProcessId(found, &owner);
  ExitProcess(!found ? 3 : owner == std::strtoul(parent, nullptr, 10) ? 1 : 2);
}

class SecondCopyTest : public SingleInstanceTest {
 protected:
  // Starts this program as a second copy running the guard with `marker`,
  // seeing `monitors` (none: the system's).
  PROCESS_INFORMATION StartSecondCopy(const std::string& marker,
                                      const std::vector<ui::DesktopRect>& monitors = {}) {
    SetEnvironmentVariableA("VANTREL_TEST_MARKER", marker.c_str());
    SetEnvironmentVariableA("VANTREL_TEST_MONITORS", MonitorsText(monitors).c_str());
    return StartCopy(L"SingleInstanceSecondCopy.DISABLED_RunsTheGuard");
  }

  // Starts this program running the one test `filter`.
  PROCESS_INFORMATION StartCopy(const wchar_t* filter) {
    std::wstring command =
        L"\"" + ModulePath() + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    return process;
  }

  // Waits for the process while handling this copy's messages; its exit code.
  DWORD Finish(PROCESS_INFORMATION& process) {
    const DWORD deadline = GetTickCount() + 20000;
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) !=
               WAIT_OBJECT_0 &&
           GetTickCount() < deadline) {
      Pump();
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    if (code == STILL_ACTIVE) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
  }
};

TEST_F(SecondCopyTest, TheNewCopyFindsTheRunningCopyNotItself) {
  HWND main = Make(WS_POPUP | WS_VISIBLE);
  SetEnvironmentVariableA("VANTREL_TEST_PARENT", std::to_string(GetCurrentProcessId()).c_str());
  PROCESS_INFORMATION process =
      StartCopy(L"SingleInstanceSecondCopy.DISABLED_SearchesWithAWindowOfItsOwn");
  EXPECT_EQ(Finish(process), 1u) << "2: it found its own window, 3: none";
  EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(SecondCopyTest, GoesOnWhenNoCopyHoldsTheMarker) {
  PROCESS_INFORMATION process = StartSecondCopy(UniqueMarker("free"));
  EXPECT_EQ(Finish(process), 7u);
}

TEST_F(SecondCopyTest, ShowsTheNoticeBringsTheRunningCopyForwardAndEndsWithZero) {
  const std::string marker = UniqueMarker("held");
  ASSERT_TRUE(ClaimInstanceMarker(marker));
  HWND main = Make(WS_POPUP | WS_VISIBLE);
  HWND other = Make(WS_POPUP | WS_VISIBLE, main);
  SetActiveWindow(other);
  Pump();
  ASSERT_EQ(GetActiveWindow(), other);

  PROCESS_INFORMATION process = StartSecondCopy(marker);
  HWND notice = nullptr;
  for (int i = 0; i < 200 && !notice; ++i) {
    Pump();
    Sleep(50);
    notice = FindWindowW(L"#32770", L"友情提醒:");
  }
  ASSERT_NE(notice, nullptr) << "no notice";
  wchar_t text[128] = {};
  GetDlgItemTextW(notice, 0xFFFF, text, 128);
  EXPECT_EQ(std::wstring(text), L"请勿重复运行程序。");
  // A single OK button.
  EXPECT_NE(GetDlgItem(notice, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(notice, IDCANCEL), nullptr);
  PostMessageW(notice, WM_COMMAND, IDOK, 0);

  EXPECT_EQ(Finish(process), 0u);
  EXPECT_EQ(GetActiveWindow(), main);
}

// With more than one monitor the notice stays off the running copy's clock:
// on the monitor of the clock's settings window when that is shown there,
// else on the primary, else another.
TEST_F(SecondCopyTest, TheNoticeStaysOffTheRunningCopysClock) {
  using namespace ui::test_monitors;
  struct Case {
    const char* name;
    std::vector<ui::DesktopRect> monitors;
    ui::DesktopRect clock;
    std::optional<ui::DesktopRect> settings;  // owned by the clock; none: hidden
    ui::DesktopRect expected;
  };
  const Case cases[] = {
      {"clock on the right", {kPrimary, kRight}, kRight, std::nullopt, kPrimary},
      {"clock on the primary", {kPrimary, kRight}, kPrimary, std::nullopt, kRight},
      {"clock on the right, settings on the left",
       {kPrimary, kRight, kLeft},
       kRight,
       ui::DesktopRect{-1000, 300, -400, 700},
       kLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string marker = UniqueMarker("placed");
    ASSERT_TRUE(ClaimInstanceMarker(marker));
    HWND clock = Make(WS_POPUP | WS_VISIBLE);
    SetWindowPos(clock, nullptr, c.clock.left, c.clock.top, c.clock.right - c.clock.left,
                 c.clock.bottom - c.clock.top, SWP_NOZORDER | SWP_NOACTIVATE);
    HWND settings = nullptr;
    if (c.settings) {
      settings = Make(WS_POPUP | WS_VISIBLE, clock);
      SetWindowPos(settings, nullptr, c.settings->left, c.settings->top,
                   c.settings->right - c.settings->left, c.settings->bottom - c.settings->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Pump();
    PROCESS_INFORMATION process = StartSecondCopy(marker, c.monitors);
    HWND notice = nullptr;
    // Once shown it has been moved, if at all.
    for (int i = 0; i < 400 && !(notice && IsWindowVisible(notice)); ++i) {
      Pump();
      Sleep(50);
      notice = FindWindowW(L"#32770", L"友情提醒:");
    }
    ASSERT_NE(notice, nullptr) << "no notice";
    RECT box{};
    GetWindowRect(notice, &box);
    PostMessageW(notice, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Finish(process), 0u);
    const ui::DesktopRect shown{box.left, box.top, box.right, box.bottom};
    EXPECT_EQ(shown, ui::CentredIn(c.expected, box.right - box.left, box.bottom - box.top));
    if (settings) DestroyWindow(settings);
    DestroyWindow(clock);
    windows.clear();
    Pump();
  }
}

}  // namespace
}  // namespace vantrel
