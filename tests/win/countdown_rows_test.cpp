// The rows of the running program agree with each other at every moment the window could be
// painted or read: after each message the program handles, the end row shows what the start row
// implies, at the start second and right after a save or the next-day hotkey on air.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/application.h"
#include "clock/countdown.h"
#include "clock/date_time.h"
#include "config/config_path.h"

namespace vantrel {
namespace {

int SecondsOf(const std::string& hms) {
  int h = 0, m = 0, s = 0;
  if (std::sscanf(hms.c_str(), "%d:%d:%d", &h, &m, &s) != 3) return -1;
  return h * 3600 + m * 60 + s;
}

// One program per process: a second one would find the first running and refuse to start.
class CountdownRowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::InitializeToolkit();
    // config.ini beside the test program: kept as it was found.
    std::ifstream in(std::filesystem::path(ConfigPath()), std::ios::binary);
    if (in) savedConfig_ = std::string(std::istreambuf_iterator<char>(in), {});
    app_ = new Application;
    created_ = app_->Clock().Create(nullptr);
  }

  static void TearDownTestSuite() {
    if (app_->Settings()) app_->Settings()->Destroy();
    app_->Clock().Destroy();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    delete app_;
    if (savedConfig_) {
      std::ofstream(std::filesystem::path(ConfigPath()), std::ios::binary | std::ios::trunc)
          << *savedConfig_;
    } else {
      DeleteFileW(ConfigPath().c_str());
    }
  }

  void SetUp() override { ASSERT_TRUE(created_); }

  std::string Row(ClockControl control) { return app_->Clock().LabelText(control); }

  // Empty when the rows agree for a programme of `minutes`; otherwise what they show.
  std::string Disagreement(int minutes) {
    const std::string caption = Row(ClockControl::StartCaption);
    const std::string since = Row(ClockControl::StartReadout);
    const std::string left = Row(ClockControl::EndReadout);
    bool agree = false;
    if (caption == kCountingDownCaption) {
      agree = left == "00:00:00";
    } else {
      int due = minutes * 60 - SecondsOf(since);
      if (due < 0) due = 0;
      agree = SecondsOf(left) == due;
    }
    return agree ? "" : caption + " " + since + " " + left;
  }

  // Handles the program's messages for up to `ms` milliseconds, checking the rows after each, until
  // `done` holds. False when it never did.
  template <typename Done>
  bool RunChecking(int minutes, int ms, Done done) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    MSG msg;
    while (GetTickCount64() < end) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        const std::string wrong = Disagreement(minutes);
        if (!wrong.empty()) {
          ADD_FAILURE() << "the rows disagree: " << wrong;
          return false;
        }
        if (done()) return true;
      }
      Sleep(1);
    }
    return false;
  }

  void SetSchedule(const std::string& start, const std::string& minutes) {
    Settings& settings = app_->CurrentSettings();
    settings.StartTime = start;
    settings.ProgrammeMinutes = minutes;
    settings.AutoReset = "";
    settings.ResetWaitSeconds = "0";
  }

  static inline Application* app_ = nullptr;
  static inline bool created_ = false;
  static inline std::optional<std::string> savedConfig_;
};

TEST_F(CountdownRowsTest, AtTheStartSecondTheEndRowTurnsWithTheStartRow) {
  SetSchedule(FormatSlashForm(AddSeconds(Now(), 2)), "60");
  app_->Clock().ScheduleChanged();
  EXPECT_EQ(Row(ClockControl::StartCaption), kCountingDownCaption);
  EXPECT_EQ(Row(ClockControl::EndReadout), "00:00:00");
  EXPECT_EQ(app_->Clock().TimerInterval(ClockTimer::End), 0u);
  ASSERT_TRUE(RunChecking(60, 5000,
                          [&] {
                            return Row(ClockControl::StartCaption) == kCountingUpCaption &&
                                   Row(ClockControl::StartReadout) == "00:00:02";
                          }))
      << "the start never passed: " << Row(ClockControl::StartCaption)
      << Row(ClockControl::StartReadout);
  EXPECT_EQ(Row(ClockControl::EndReadout), "00:59:58");
  EXPECT_EQ(app_->Clock().TimerInterval(ClockTimer::End), 100u);
}

TEST_F(CountdownRowsTest, ASaveOnAirShowsTheNewEndAtOnce) {
  const std::string start = FormatSlashForm(AddSeconds(Now(), -600));
  SetSchedule(start, "60");
  app_->Clock().ScheduleChanged();
  EXPECT_EQ(Disagreement(60), "");
  ASSERT_TRUE(RunChecking(60, 3000, [&] { return Row(ClockControl::EndReadout) != "00:50:00"; }));
  // A longer programme: the end row follows in the save itself, its timer running on.
  SetSchedule(start, "90");
  app_->Clock().ScheduleChanged();
  EXPECT_EQ(Disagreement(90), "");
  EXPECT_NE(Row(ClockControl::EndReadout), "00:00:00");
  EXPECT_EQ(app_->Clock().TimerInterval(ClockTimer::End), 100u);
  const std::string shown = Row(ClockControl::EndReadout);
  ASSERT_TRUE(RunChecking(90, 3000, [&] { return Row(ClockControl::EndReadout) != shown; }));
  // Shorter, and over: 00:00:00 at once, the timer stopped.
  SetSchedule(start, "5");
  app_->Clock().ScheduleChanged();
  EXPECT_EQ(Row(ClockControl::EndReadout), "00:00:00");
  EXPECT_EQ(app_->Clock().TimerInterval(ClockTimer::End), 0u);
  // And they go on agreeing.
  RunChecking(5, 500, [] { return false; });
}

TEST_F(CountdownRowsTest, TheNextDayHotkeyOnAirStopsTheEndRowAtOnce) {
  SetSchedule(FormatSlashForm(AddSeconds(Now(), -600)), "60");
  app_->Clock().ScheduleChanged();
  ASSERT_EQ(Row(ClockControl::StartCaption), kCountingUpCaption);
  app_->NextDayStart();
  EXPECT_EQ(Row(ClockControl::StartCaption), kCountingDownCaption);
  EXPECT_EQ(Row(ClockControl::EndReadout), "00:00:00");
  EXPECT_EQ(app_->Clock().TimerInterval(ClockTimer::End), 0u);
  RunChecking(60, 500, [] { return false; });
}

}  // namespace
}  // namespace vantrel
