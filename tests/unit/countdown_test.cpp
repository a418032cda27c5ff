#include "clock/countdown.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "clock/date_time.h"
#include "config/settings.h"

namespace vantrel {
namespace {

using EndTimer = SupervisorResult::EndTimer;

const std::string kUp(kCountingUpCaption);
const std::string kDown(kCountingDownCaption);

DateTime At(const char* slash_form) {
  const DateTime value = ParseDateTime(slash_form);
  EXPECT_NE(value, 0.0) << slash_form;
  return value;
}

// Unix seconds on a clock whose zone is `offset` seconds ahead of UTC, no daylight saving.
// Like the platform conversion, ToUnix reads DateTime 0 as the current time of the fake clock.
class FakeZone : public ZoneConversions {
 public:
  FakeZone(const DateTime& now, std::int64_t offset) : now_(now), offset_(offset) {}

  std::int64_t ToUnix(DateTime value) const override {
    ++calls;
    if (value == 0) value = now_;
    return ToLinearSeconds(value) - kUnixEpoch - offset_;
  }
  DateTime FromUnix(std::int64_t seconds) const override {
    ++calls;
    return FromLinearSeconds(seconds + kUnixEpoch + offset_);
  }

  mutable int calls = 0;

 private:
  static constexpr std::int64_t kUnixEpoch = std::int64_t{25569} * 86400;
  const DateTime& now_;
  std::int64_t offset_;
};

TEST(FormatHmsTest, PadsEachFieldToTwo) {
  EXPECT_EQ(FormatHms(8, 5, 9), "08:05:09");
  EXPECT_EQ(FormatHms(0, 0, 0), "00:00:00");
  EXPECT_EQ(FormatHms(23, 59, 59), "23:59:59");
  EXPECT_EQ(FormatHms(100, 0, 0), "100:00:00");
  EXPECT_EQ(FormatHms(1089932, 30, 0), "1089932:30:00");
}

TEST(SplitSecondsTest, HoursAreNotLimited) {
  const struct {
    long long t, h, m, s;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0, 0, 1},
      {59, 0, 0, 59},
      {60, 0, 1, 0},
      {3599, 0, 59, 59},
      {3600, 1, 0, 0},
      {86399, 23, 59, 59},
      {86400, 24, 0, 0},
      {360000, 100, 0, 0},
      {360061, 100, 1, 1},
      {4000000000LL, 1111111, 6, 40},
  };
  for (const auto& c : cases) {
    long long h = -1, m = -1, s = -1;
    SplitSeconds(c.t, h, m, s);
    EXPECT_EQ(h, c.h) << c.t;
    EXPECT_EQ(m, c.m) << c.t;
    EXPECT_EQ(s, c.s) << c.t;
  }
}

TEST(ClockTickTextTest, TimeOfDay) {
  EXPECT_EQ(ClockTickText(At("2024/5/1/8/5/9")), "08:05:09");
  EXPECT_EQ(ClockTickText(At("2024/5/1/23/59/59")), "23:59:59");
  EXPECT_EQ(ClockTickText(At("2024/5/2/0/0/0")), "00:00:00");
  EXPECT_EQ(ClockTickText(-1.25), "06:00:00");
}

TEST(StartTickTest, CountsDownToTheStartThenUp) {
  const Schedule schedule{"2024/5/1/20/0/0", "60", "真", "0"};
  const struct {
    const char* now;
    bool started;
    const char* readout;
  } cases[] = {
      {"2024/4/27/16/0/0", false, "100:00:00"},
      {"2024/5/1/19/0/0", false, "01:00:00"},
      {"2024/5/1/19/59/59", false, "00:00:01"},
      {"2024/5/1/20/0/0", false, "00:00:00"},  // the start second itself
      {"2024/5/1/20/0/1", true, "00:00:01"},
      {"2024/5/1/21/2/3", true, "01:02:03"},
      {"2024/5/5/20/0/0", true, "96:00:00"},
  };
  for (const auto& c : cases) {
    const StartTickResult result = StartTick(At(c.now), schedule);
    EXPECT_EQ(result.started, c.started) << c.now;
    EXPECT_EQ(result.caption, c.started ? kUp : kDown) << c.now;
    EXPECT_EQ(result.readout, c.readout) << c.now;
  }
}

TEST(StartTickTest, StartTimeWithLeadingZerosOrUnreadable) {
  const DateTime now = At("2024/5/1/20/30/0");
  EXPECT_EQ(StartTick(now, {"2024/05/01/20/00/00", "", "", ""}).readout, "00:30:00");
  // An empty start reads as 1899-12-30 00:00, 45413 days and 20.5 hours back.
  const StartTickResult empty = StartTick(now, {"", "", "", ""});
  EXPECT_TRUE(empty.started);
  EXPECT_EQ(empty.readout, "1089932:30:00");
}

TEST(EndTickTest, CountsDownToTheEndThenStops) {
  DateTime now = 0;
  const FakeZone zone(now, 8 * 3600);
  const Schedule schedule{"2024/5/1/20/0/0", "60", "", ""};
  const struct {
    const char* now;
    const char* readout;
    bool stop;
  } cases[] = {
      {"2024/5/1/19/0/0", "02:00:00", false},   {"2024/5/1/20/0/1", "00:59:59", false},
      {"2024/5/1/20/59/59", "00:00:01", false}, {"2024/5/1/21/0/0", "00:00:00", false},
      {"2024/5/1/21/0/1", "00:00:00", true},    {"2024/5/2/21/0/0", "00:00:00", true},
  };
  for (const auto& c : cases) {
    now = At(c.now);
    const EndTickResult result = EndTick(now, schedule, zone);
    EXPECT_EQ(result.readout, c.readout) << c.now;
    EXPECT_EQ(result.stop, c.stop) << c.now;
  }
}

TEST(EndTickTest, ProgrammeLengthTexts) {
  DateTime now = At("2024/5/1/20/0/0");
  const FakeZone zone(now, -5 * 3600);
  const struct {
    const char* minutes;
    const char* readout;
    bool stop;
  } cases[] = {
      {"", "00:00:00", false},      {"0", "00:00:00", false}, {"90.5", "01:30:00", false},
      {"6000", "100:00:00", false}, {"-1", "00:00:00", true}, {"abc", "00:00:00", false},
      {" 30", "00:30:00", false},
  };
  for (const auto& c : cases) {
    const EndTickResult result = EndTick(now, {"2024/5/1/20/0/0", c.minutes, "", ""}, zone);
    EXPECT_EQ(result.readout, c.readout) << c.minutes;
    EXPECT_EQ(result.stop, c.stop) << c.minutes;
  }
  // An empty start is read as now by the zone conversion, so the end lies one programme ahead.
  EXPECT_EQ(EndTick(now, {"", "60", "", ""}, zone).readout, "01:00:00");
}

// What the clock window shows, driven by the engine the way the window's timers drive it.
struct ClockWindowState {
  Schedule schedule;
  std::string caption = kUp;  // as the window is created
  std::string startReadout = "00:00:00";
  std::string endReadout = "00:00:00";
  bool endTimerRunning = false;
  int rollOvers = 0;

  // One round of timer ticks at `now`. When `one_day_per_tick`, a roll-over moves the start by a
  // single day per supervisor tick, the way the reset hotkey does, instead of taking the start
  // the engine computed.
  void Tick(DateTime now, const ZoneConversions& zones, bool one_day_per_tick) {
    const SupervisorResult supervisor = SupervisorTick(now, schedule, caption == kUp, zones);
    if (supervisor.resetEndReadout) endReadout = "00:00:00";
    if (supervisor.endTimer == EndTimer::Run) endTimerRunning = true;
    if (supervisor.endTimer == EndTimer::Stop) endTimerRunning = false;
    if (supervisor.newStartTime) {
      ++rollOvers;
      schedule.startTime =
          one_day_per_tick ? NextDayStartTime(schedule.startTime) : *supervisor.newStartTime;
    }
    const StartTickResult start = StartTick(now, schedule);
    caption = start.caption;
    startReadout = start.readout;
    if (endTimerRunning) {
      const EndTickResult end = EndTick(now, schedule, zones);
      endReadout = end.readout;
      if (end.stop) endTimerRunning = false;
    }
  }
};

TEST(SupervisorTickTest, PhasesOfOneBroadcast) {
  DateTime now = 0;
  const FakeZone zone(now, 8 * 3600);
  const struct {
    const char* now;
    const char* auto_reset;
    const char* caption;
    const char* start_readout;
    EndTimer end_timer;
    bool reset_end_readout;
    const char* new_start;  // nullptr: none
    const char* end_readout;
  } cases[] = {
      // A 60-minute programme at 20:00 with a 30-second wait.
      {"2024/5/1/19/0/0", "真", "开播倒计：", "01:00:00", EndTimer::Stop, true, nullptr,
       "00:00:00"},
      {"2024/5/1/20/0/0", "真", "开播倒计：", "00:00:00", EndTimer::Stop, true, nullptr,
       "00:00:00"},
      {"2024/5/1/20/0/1", "真", "开播正计：", "00:00:01", EndTimer::Run, false, nullptr,
       "00:59:59"},
      {"2024/5/1/20/59/59", "真", "开播正计：", "00:59:59", EndTimer::Run, false, nullptr,
       "00:00:01"},
      {"2024/5/1/21/0/0", "真", "开播正计：", "01:00:00", EndTimer::Run, false, nullptr,
       "00:00:00"},
      {"2024/5/1/21/0/30", "真", "开播正计：", "01:00:30", EndTimer::Run, false, nullptr,
       "00:00:00"},
      {"2024/5/1/21/0/31", "真", "开播正计：", "01:00:31", EndTimer::Leave, true, "2024/5/2/20/0/0",
       "00:00:00"},
      // Auto-reset off, or any text but "真": the start keeps counting up.
      {"2024/5/1/21/0/31", "", "开播正计：", "01:00:31", EndTimer::Leave, false, nullptr, nullptr},
      {"2024/5/1/21/0/31", "true", "开播正计：", "01:00:31", EndTimer::Leave, false, nullptr,
       nullptr},
      {"2024/5/1/21/0/31", "真 ", "开播正计：", "01:00:31", EndTimer::Leave, false, nullptr,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now << " auto-reset " << c.auto_reset);
    now = At(c.now);
    const Schedule schedule{"2024/5/1/20/0/0", "60", c.auto_reset, "30"};
    const StartTickResult start = StartTick(now, schedule);
    EXPECT_EQ(start.caption, c.caption);
    EXPECT_EQ(start.readout, c.start_readout);
    const SupervisorResult supervisor = SupervisorTick(now, schedule, start.started, zone);
    EXPECT_EQ(supervisor.endTimer, c.end_timer);
    EXPECT_EQ(supervisor.resetEndReadout, c.reset_end_readout);
    EXPECT_EQ(supervisor.newStartTime,
              c.new_start ? std::optional<std::string>(c.new_start) : std::nullopt);
    if (c.end_timer == EndTimer::Run) {
      EXPECT_EQ(EndTick(now, schedule, zone).readout, c.end_readout);
    }
  }
}

TEST(SupervisorTickTest, EmptyWaitRollsOneSecondAfterTheEnd) {
  DateTime now = At("2024/5/1/21/0/0");
  const FakeZone zone(now, 0);
  const Schedule schedule{"2024/5/1/20/0/0", "60", "真", ""};
  EXPECT_EQ(SupervisorTick(now, schedule, true, zone).endTimer, EndTimer::Run);
  now = At("2024/5/1/21/0/1");
  EXPECT_EQ(SupervisorTick(now, schedule, true, zone).newStartTime, "2024/5/2/20/0/0");
}

TEST(SupervisorTickTest, EmptyProgrammeNeverCountsTheEnd) {
  DateTime now = 0;
  const FakeZone zone(now, 0);
  ClockWindowState window;
  window.schedule = {"2024/5/1/20/0/0", "", "", "60"};
  for (int second = 0; second <= 120; ++second) {
    now = AddSeconds(At("2024/5/1/20/0/0"), second);
    window.Tick(now, zone, false);
    EXPECT_EQ(window.endReadout, "00:00:00") << second;
  }
  EXPECT_EQ(window.caption, kUp);
  EXPECT_EQ(window.startReadout, "00:02:00");
  EXPECT_EQ(window.rollOvers, 0);
}

TEST(SupervisorTickTest, ANotStartedCaptionStopsTheEndTimer) {
  DateTime now = At("2024/5/1/20/30/0");
  const FakeZone zone(now, 0);
  // Even when the schedule says the programme is on air, the caption decides.
  const SupervisorResult result =
      SupervisorTick(now, {"2024/5/1/20/0/0", "60", "真", ""}, false, zone);
  EXPECT_EQ(result.endTimer, EndTimer::Stop);
  EXPECT_TRUE(result.resetEndReadout);
  EXPECT_FALSE(result.newStartTime);
}

// The automatic reset used to move a start one day per tick; one tick now takes it straight to
// where those ticks would have ended.
struct RollOverCase {
  const char* name;
  const char* start;
  const char* minutes;
  const char* auto_reset;
  const char* wait;
  const char* expected_start;  // after the roll-over
  const char* caption;         // once settled
  const char* end_readout;     // once settled
  bool simulate;               // compare with the day-by-day process
};

void PrintTo(const RollOverCase& c, std::ostream* os) { *os << c.name; }

class RollOverTest : public testing::TestWithParam<RollOverCase> {};

TEST_P(RollOverTest, OneTickReachesWhereDayByDayTicksEnd) {
  const RollOverCase& c = GetParam();
  const DateTime now = At("2024/5/1/20/30/0");
  const FakeZone zone(now, 8 * 3600);
  const Schedule schedule{c.start, c.minutes, c.auto_reset, c.wait};

  zone.calls = 0;
  const SupervisorResult first = SupervisorTick(now, schedule, true, zone);
  EXPECT_LT(zone.calls, 120);
  const std::string rolled = first.newStartTime.value_or(c.start);
  EXPECT_EQ(rolled, c.expected_start);

  if (c.simulate) {
    ClockWindowState day_by_day;
    day_by_day.schedule = schedule;
    int ticks = 0;
    do {
      day_by_day.Tick(now, zone, true);
    } while (day_by_day.rollOvers == ++ticks && ticks < 100000);
    EXPECT_EQ(day_by_day.schedule.startTime, rolled);
    day_by_day.Tick(now, zone, true);
    EXPECT_EQ(day_by_day.caption, c.caption);
    EXPECT_EQ(day_by_day.endReadout, c.end_readout);
  }

  // The engine's own result is a resting point: no further roll-over, same display.
  ClockWindowState at_once;
  at_once.schedule = schedule;
  at_once.Tick(now, zone, false);
  at_once.Tick(now, zone, false);
  at_once.Tick(now, zone, false);
  EXPECT_EQ(at_once.rollOvers, first.newStartTime ? 1 : 0);
  EXPECT_EQ(at_once.schedule.startTime, c.expected_start);
  EXPECT_EQ(at_once.caption, c.caption);
  EXPECT_EQ(at_once.endReadout, c.end_readout);
}

// All at 2024-05-01 20:30:00.
const RollOverCase kRollOverCases[] = {
    {"ThreeDaysAgo", "2024/4/28/20/0/0", "60", "真", "", "2024/5/1/20/0/0", "开播正计：",
     "00:30:00", true},
    {"LeadingZeros", "2024/04/28/20/00/00", "60", "真", "0", "2024/5/1/20/0/0", "开播正计：",
     "00:30:00", true},
    {"AYearAgo", "2023/5/1/20/0/0", "60", "真", "", "2024/5/1/20/0/0", "开播正计：", "00:30:00",
     true},
    {"AcrossTheYear", "2023/12/30/20/0/0", "60", "真", "", "2024/5/1/20/0/0", "开播正计：",
     "00:30:00", true},
    {"EndedToday", "2024/4/28/19/0/0", "60", "真", "", "2024/5/2/19/0/0", "开播倒计：", "00:00:00",
     true},
    {"WaitLongerThanADay", "2024/4/20/20/0/0", "60", "真", "100000", "2024/4/30/20/0/0",
     "开播正计：", "00:00:00", true},
    {"ProgrammeLongerThanADay", "2024/4/20/20/0/0", "3000", "真", "", "2024/4/29/20/0/0",
     "开播正计：", "01:30:00", true},
    {"AutoResetOff", "2024/4/28/20/0/0", "60", "", "", "2024/4/28/20/0/0", "开播正计：", "00:00:00",
     true},
    {"WaitNotOver", "2024/4/28/20/0/0", "60", "真", "300000", "2024/4/28/20/0/0", "开播正计：",
     "00:00:00", true},
    {"HugeWait", "2023/5/1/20/0/0", "60", "真", "99999999999", "2023/5/1/20/0/0", "开播正计：",
     "00:00:00", true},
    {"HugeNegativeWait", "2023/5/1/20/0/0", "60", "真", "-99999999999", "2024/5/2/20/0/0",
     "开播倒计：", "00:00:00", true},
    {"NegativeProgramme", "2024/4/1/20/0/0", "-60", "真", "", "2024/5/2/20/0/0", "开播倒计：",
     "00:00:00", true},
    // The caption still counts up from the window's creation though the start lies ahead.
    {"StartAheadNegativeProgramme", "2024/5/1/21/0/0", "-120", "真", "", "2024/5/2/21/0/0",
     "开播倒计：", "00:00:00", true},
    {"EmptyStartNegativeProgramme", "", "-60", "真", "", "2024/5/2/0/0/0", "开播倒计：", "00:00:00",
     true},
    // On 1899-12-30 00:00, the empty value, the end is taken from the current time.
    {"ThroughTheEmptyValue", "1899/12/27/0/0/0", "60", "真", "", "1899/12/30/0/0/0", "开播正计：",
     "01:00:00", true},
    {"ThroughTheEmptyValueNegative", "1899/12/27/0/0/0", "-60", "真", "", "2024/5/2/0/0/0",
     "开播倒计：", "00:00:00", true},
    {"BeforeTheEmptyValueAtNoon", "1899/12/20/12/0/0", "60", "真", "", "2024/5/2/12/0/0",
     "开播倒计：", "00:00:00", true},
    {"YearOneHundredMidnight", "100/1/1/0/0/0", "60", "真", "", "1899/12/30/0/0/0", "开播正计：",
     "01:00:00", false},
    {"YearOneHundred", "100/1/1/20/0/0", "60", "真", "", "2024/5/1/20/0/0", "开播正计：",
     "00:30:00", false},
    {"YearOneHundredHugeNegativeProgramme", "100/1/1/20/0/0", "-2147483648", "真", "-2147483648",
     "2024/5/2/20/0/0", "开播倒计：", "00:00:00", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RollOverTest, testing::ValuesIn(kRollOverCases),
                         [](const testing::TestParamInfo<RollOverCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel
