// The settings window's monitor choice as monitors come and go. The virtual
// display has one screen and cannot add one, so the monitor set is injected.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clock/clock_window.h"
#include "config/settings.h"
#include "monitors/monitor_enum.h"
#include "settings/settings_window.h"

namespace vantrel {
namespace {

using enum SettingsControl;

constexpr MonitorMode kFirst{32, 1920, 1080, 60};
constexpr MonitorMode kSecond{32, 1280, 1024, 60};

struct Rect {
  int left, top, width, height;
  friend bool operator==(const Rect&, const Rect&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
};

Rect WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class SettingsMonitorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::InitializeToolkit(); }

  // Starts as the program does: the clock laid out from the stored settings
  // (or on monitor `shownOn`), then the settings window filled from them, with
  // `monitors` connected.
  void Start(std::vector<MonitorMode> monitors, std::optional<int> shownOn = std::nullopt) {
    SetMonitorsForTesting(std::move(monitors));
    settings.StartTime = "2030/5/1/8/30/0";
    settings.ProgrammeMinutes = "60";
    settings.OffsetLeft = "1920";
    settings.OffsetTop = "0";
    settings.ResetWaitSeconds = "5";
    settings.TextMargin = "10";
    settings.DigitMargin = "30";
    settings.FontSize = "300";
    ASSERT_TRUE(clock.Create(nullptr));
    clock.LayOut(shownOn.value_or(TextToInt(settings.MonitorNumber)), 1920, 0, 10, 30, 300);
    window.emplace(settings, clock);
    ASSERT_TRUE(window->Create(clock.Hwnd()));
  }

  void DisplayChanged(std::vector<MonitorMode> monitors) {
    SetMonitorsForTesting(std::move(monitors));
    SendMessageW(window->Hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  }

  void MoveFontSlider() {
    HWND slider = window->ControlHwnd(FontSize);
    window->SetSliderPosition(FontSize, 320);
    SendMessageW(window->Hwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 320),
                 reinterpret_cast<LPARAM>(slider));
  }

  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < window->ItemCount(Monitor); ++i)
      items.push_back(window->ItemText(Monitor, i));
    return items;
  }
  std::string Selected() const {
    const int item = window->SelectedItem(Monitor);
    return item < 0 ? "" : window->ItemText(Monitor, item);
  }

  void TearDown() override {
    SetMonitorsForTesting(std::nullopt);
    if (window) window->Destroy();
    clock.Destroy();
    Drain();
  }

  Settings settings;
  ClockWindow clock;
  std::optional<SettingsWindow> window;
};

TEST_F(SettingsMonitorTest, AMissingMonitorKeepsItsNumberAndTheClockFollowsWhenItAppears) {
  settings.MonitorNumber = "2";
  Start({kFirst});
  // Stored monitor 2 is not there: no size, as at start-up.
  EXPECT_EQ(WindowRect(clock.Hwnd()), (Rect{1920, 0, 0, 0}));
  EXPECT_EQ(Items(), (std::vector<std::string>{"显示器1", "显示器2（未连接）"}));
  EXPECT_EQ(Selected(), "显示器2（未连接）");
  EXPECT_EQ(window->ItemValue(Monitor, window->SelectedItem(Monitor)), 2);

  MoveFontSlider();
  EXPECT_EQ(WindowRect(clock.Hwnd()), (Rect{1920, 0, 0, 0}));

  // Monitor 2 is plugged in: the list and the clock follow without a restart.
  DisplayChanged({kFirst, kSecond});
  EXPECT_EQ(Items(), (std::vector<std::string>{"显示器1", "显示器2"}));
  EXPECT_EQ(Selected(), "显示器2");
  EXPECT_EQ(window->Text(MonitorList), "显示器1:1920*1080\r\n显示器2:1280*1024\r\n");
  EXPECT_EQ(WindowRect(clock.Hwnd()), (Rect{1920, 0, 1280, 1024}));
  // Every label is laid out for monitor 2 too, with the slider as moved.
  const Rect readout = WindowRect(clock.ControlHwnd(ClockControl::BeijingReadout));
  EXPECT_EQ(readout.width, 640);
  EXPECT_EQ(readout.height, 204);
}

TEST_F(SettingsMonitorTest, AMonitorUnpluggedWhileShowingTheClockLeavesTheClockAsItIs) {
  settings.MonitorNumber = "2";
  Start({kFirst, kSecond});
  EXPECT_EQ(Selected(), "显示器2");
  const Rect shown = WindowRect(clock.Hwnd());
  ASSERT_EQ(shown, (Rect{1920, 0, 1280, 1024}));

  DisplayChanged({kFirst});
  EXPECT_EQ(Items(), (std::vector<std::string>{"显示器1", "显示器2（未连接）"}));
  EXPECT_EQ(Selected(), "显示器2（未连接）");
  EXPECT_EQ(window->Text(MonitorList), "显示器1:1920*1080\r\n");
  EXPECT_EQ(WindowRect(clock.Hwnd()), shown);
  MoveFontSlider();
  EXPECT_EQ(WindowRect(clock.Hwnd()), shown);

  // Back again, at another resolution: the clock takes the new size.
  DisplayChanged({kFirst, MonitorMode{32, 1600, 900, 60}});
  EXPECT_EQ(Selected(), "显示器2");
  EXPECT_EQ(WindowRect(clock.Hwnd()), (Rect{1920, 0, 1600, 900}));
}

TEST_F(SettingsMonitorTest, TheStoredNumberIsMatchedByItsValue) {
  settings.MonitorNumber = "01";
  Start({kFirst, kSecond});
  EXPECT_EQ(Items(), (std::vector<std::string>{"显示器1", "显示器2"}));
  EXPECT_EQ(Selected(), "显示器1");
}

TEST_F(SettingsMonitorTest, NoStoredMonitorSelectsNothingAndSliderMovesLeaveTheClockAlone) {
  settings.MonitorNumber = "";
  // A clock on show, so that a layout for monitor 0 would be seen to shrink it.
  Start({kFirst}, 1);
  ASSERT_EQ(WindowRect(clock.Hwnd()), (Rect{1920, 0, 1920, 1080}));
  EXPECT_EQ(Items(), (std::vector<std::string>{"显示器1"}));
  EXPECT_EQ(Selected(), "");
  MoveFontSlider();
  EXPECT_EQ(WindowRect(clock.Hwnd()), (Rect{1920, 0, 1920, 1080}));
}

TEST_F(SettingsMonitorTest, ShowingTheWindowListsTheMonitorsConnectedNow) {
  settings.MonitorNumber = "2";
  Start({kFirst});
  window->SetVisible(false);
  // Plugged in while the window was hidden; no display change reached it.
  SetMonitorsForTesting(std::vector<MonitorMode>{kFirst, kSecond});
  window->SetVisible(true);
  EXPECT_EQ(Items(), (std::vector<std::string>{"显示器1", "显示器2"}));
  EXPECT_EQ(Selected(), "显示器2");
  EXPECT_EQ(window->Text(MonitorList), "显示器1:1920*1080\r\n显示器2:1280*1024\r\n");
}

TEST_F(SettingsMonitorTest, AnUnsavedChoiceSurvivesARefresh) {
  settings.MonitorNumber = "2";
  Start({kFirst, kSecond});
  window->SelectItem(Monitor, 0);
  DisplayChanged({kFirst, kSecond});
  EXPECT_EQ(Selected(), "显示器1");
  EXPECT_EQ(WindowRect(clock.Hwnd()), (Rect{1920, 0, 1920, 1080}));
}

}  // namespace
}  // namespace vantrel
