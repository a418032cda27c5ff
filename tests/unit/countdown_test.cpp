#include "clock/countdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

TEST(ProgrammeLengthSecondsTest, SecondsWhenGivenElseWholeMinutes) {
  const struct {
    const char* minutes;
    std::optional<std::int64_t> seconds;
    std::int64_t expected;
  } cases[] = {
      {"30", std::nullopt, 1800}, {"90.5", std::nullopt, 5400}, {"", std::nullopt, 0},
      {"30", 1770, 1770},         {"", 1, 1},                   {"60", 0, 0},
      {"abc", 86400 * 7, 604800},
  };
  for (const auto& c : cases) {
    Schedule schedule{"2024/5/1/20/0/0", c.minutes, "", ""};
    schedule.lengthSeconds = c.seconds;
    EXPECT_EQ(ProgrammeLengthSeconds(schedule), c.expected) << c.minutes;
  }
}

TEST(EndTickTest, ALengthInSecondsEndsOnItsSecond) {
  // A programme of 29:30 (the minutes text rounded up says 30).
  DateTime now = 0;
  const FakeZone zone(now, 8 * 3600);
  Schedule schedule{"2024/5/1/20/0/0", "30", "", ""};
  schedule.lengthSeconds = 29 * 60 + 30;
  const struct {
    const char* now;
    const char* readout;
    bool stop;
  } cases[] = {
      {"2024/5/1/20/0/1", "00:29:29", false},
      {"2024/5/1/20/29/29", "00:00:01", false},
      {"2024/5/1/20/29/30", "00:00:00", false},
      {"2024/5/1/20/29/31", "00:00:00", true},
  };
  for (const auto& c : cases) {
    now = At(c.now);
    const EndTickResult result = EndTick(now, schedule, zone);
    EXPECT_EQ(result.readout, c.readout) << c.now;
    EXPECT_EQ(result.stop, c.stop) << c.now;
  }
  // The supervisor stops the end row a second after the seconds' end, with no wait and no move.
  now = At("2024/5/1/20/29/31");
  const SupervisorResult after = SupervisorTick(now, schedule, true, zone);
  EXPECT_EQ(after.endTimer, SupervisorResult::EndTimer::Leave);
  now = At("2024/5/1/20/29/30");
  EXPECT_EQ(SupervisorTick(now, schedule, true, zone).endTimer, SupervisorResult::EndTimer::Run);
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
      {"2024/5/1/21/0/31", "真", "开播正计：", "01:00:31", EndTimer::Stop, true, "2024/5/2/20/0/0",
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

TEST(SupervisorTickTest, ACountingUpCaptionWithTheStartAheadStopsTheEndTimer) {
  // The caption from the window's creation, or from before the start was moved later: the
  // programme has not begun, whatever its end and the roll-over say.
  DateTime now = At("2024/5/1/20/30/0");
  const FakeZone zone(now, 8 * 3600);
  const struct {
    const char* start;
    const char* minutes;
  } cases[] = {
      {"2024/5/1/20/30/1", "60"},   // one second ahead
      {"2024/5/1/20/30/0", "60"},   // the start second itself
      {"2024/5/2/20/0/0", "60"},    // moved to the next day mid-programme
      {"2024/5/1/20/40/0", "-60"},  // its end lies behind: still no roll-over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const SupervisorResult result = SupervisorTick(now, {c.start, c.minutes, "真", ""}, true, zone);
    EXPECT_EQ(result.endTimer, EndTimer::Stop);
    EXPECT_TRUE(result.resetEndReadout);
    EXPECT_FALSE(result.newStartTime);
  }
}

// The four timers of the clock window tick by tick, each handler's decision applied the way the
// application applies it, with the timers falling due in a chosen order within each tenth. The
// start can be moved between any two handlers, as the next-day hotkey and a save do.
enum class Handler { Clock, Start, End, Supervisor };
using TimerOrder = std::array<Handler, 4>;

std::vector<TimerOrder> AllTimerOrders() {
  TimerOrder order{Handler::Clock, Handler::Start, Handler::End, Handler::Supervisor};
  std::vector<TimerOrder> orders;
  do {
    orders.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return orders;
}

std::string Describe(const TimerOrder& order) {
  static const char* const kNames[] = {"clock", "start", "end", "supervisor"};
  std::string text;
  for (Handler h : order) {
    text += std::string(text.empty() ? "" : " ") + kNames[static_cast<int>(h)];
  }
  return text;
}

class TickSequence {
 public:
  // `first` is the time of the first tick, in milliseconds after `base`.
  TickSequence(Schedule schedule, DateTime base, std::int64_t first, TimerOrder order)
      : schedule_(std::move(schedule)),
        base_(base),
        ms_(first),
        order_(order),
        zone_(now_, 8 * 3600) {}

  // Called after the window changed: the end read-out, whether the end timer runs.
  std::function<void(const std::string&, bool)> observe;
  // Called in the tenth at `ms` before handler `slot` (0 to 3), and after all four as slot 4.
  std::function<void(std::int64_t ms, int slot)> between;

  // Until the clock reads `last_ms` after base.
  void RunUntil(std::int64_t last_ms) {
    for (; ms_ <= last_ms; ms_ += 100, ++tenth_) {
      now_ = AddSeconds(base_, static_cast<std::int32_t>(ms_ / 1000));
      for (int slot = 0; slot < 4; ++slot) {
        if (between) between(ms_, slot);
        Run(order_[static_cast<size_t>(slot)]);
      }
      if (between) between(ms_, 4);
    }
  }

  // What the next-day hotkey, a save and the roll-over do: the new start is kept, and the start,
  // supervisor and end decisions run again at once.
  void MoveStart(std::string start) {
    schedule_.startTime = std::move(start);
    ++moves_;
    const CountdownRefresh refresh = RefreshCountdown(now_, schedule_, zone_);
    if (refresh.newStartTime) {
      schedule_.startTime = *refresh.newStartTime;
      ++moves_;
    }
    caption_ = refresh.start.caption;
    Apply(refresh.end);
    Observe();
  }
  void SetProgrammeMinutes(std::string minutes) { schedule_.programmeMinutes = std::move(minutes); }

  const Schedule& schedule() const { return schedule_; }
  const std::string& caption() const { return caption_; }
  const std::string& endReadout() const { return endReadout_; }
  bool endRunning() const { return endRunning_; }
  DateTime now() const { return now_; }
  int moves() const { return moves_; }

 private:
  void Run(Handler handler) {
    switch (handler) {
      case Handler::Clock:
        ClockTickText(now_);
        return;
      case Handler::Start: {
        const StartTickResult result = StartTick(now_, schedule_);
        const bool turned = result.caption != caption_;
        caption_ = result.caption;
        // A caption that turns has the supervisor decide again at once.
        if (turned) Run(Handler::Supervisor);
        return;
      }
      case Handler::End: {
        // A timer started in this tenth first falls due one interval later.
        if (!endRunning_ || endStartedTenth_ == tenth_) return;
        const EndTickResult result = EndTick(now_, schedule_, zone_);
        endReadout_ = result.readout;
        if (result.stop) endRunning_ = false;
        break;
      }
      case Handler::Supervisor: {
        const SupervisorResult result = SupervisorTick(now_, schedule_, caption_ == kUp, zone_);
        if (result.newStartTime) {
          MoveStart(*result.newStartTime);
          return;
        }
        Apply(EndRowAfterSupervisor(now_, schedule_, result, endRunning_, false, zone_));
        break;
      }
    }
    Observe();
  }

  void Apply(const EndRowUpdate& update) {
    // Setting a running timer's interval again leaves it as it is.
    if (update.endTimerRuns && !endRunning_) endStartedTenth_ = tenth_;
    endRunning_ = update.endTimerRuns;
    if (update.readout) endReadout_ = *update.readout;
  }

  void Observe() {
    if (observe) observe(endReadout_, endRunning_);
  }

  Schedule schedule_;
  DateTime base_;
  std::int64_t ms_;
  TimerOrder order_;
  DateTime now_ = 0;
  FakeZone zone_;
  // As the window is created: counting up, the end timer stopped at 00:00:00.
  std::string caption_ = kUp;
  std::string endReadout_ = "00:00:00";
  bool endRunning_ = false;
  std::int64_t tenth_ = 0;
  std::int64_t endStartedTenth_ = -1;
  int moves_ = 0;
};

// Whoever moves the start a day later: from that moment on, in every order of the timers and
// wherever the move falls within a tenth, the end row shows nothing but 00:00:00 and its timer
// stays stopped; before it, the end row counted.
struct MoveCase {
  const char* name;
  Schedule schedule;
  std::int64_t first_ms;  // the first tick, after 20:00:00 on 2024-05-01
  std::int64_t move_ms;   // the hotkey pressed in this tenth; -1: the roll-over moves it
  std::int64_t last_ms;
  const char* moved_start;
  const char* counted_before;  // a read-out the end row showed before the move
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class StartMoveSequenceTest : public testing::TestWithParam<MoveCase> {};

TEST_P(StartMoveSequenceTest, TheEndRowStaysAtZeroFromTheMoveOn) {
  const MoveCase& c = GetParam();
  const DateTime base = At("2024/5/1/20/0/0");
  const int slots = c.move_ms < 0 ? 1 : 5;
  for (const TimerOrder& order : AllTimerOrders()) {
    for (int move_slot = 0; move_slot < slots; ++move_slot) {
      for (std::int64_t phase : {0, 40}) {
        SCOPED_TRACE(testing::Message() << Describe(order) << ", hotkey before handler "
                                        << move_slot << ", ticks at +" << phase << " ms");
        TickSequence ticks(c.schedule, base, c.first_ms + phase, order);
        bool counted = false;
        int wrong = 0;
        ticks.observe = [&](const std::string& readout, bool running) {
          if (ticks.moves() == 0) {
            counted = counted || readout == c.counted_before;
          } else if (readout != "00:00:00" || running) {
            if (++wrong == 1) {
              ADD_FAILURE() << "after the move at " << FormatSlashForm(ticks.now())
                            << " the end row shows " << readout
                            << (running ? ", timer running" : "");
            }
          }
        };
        ticks.between = [&](std::int64_t ms, int slot) {
          if (c.move_ms >= 0 && ms == c.move_ms + phase && slot == move_slot) {
            ticks.MoveStart(NextDayStartTime(ticks.schedule().startTime));
          }
        };
        ticks.RunUntil(c.last_ms + phase);
        EXPECT_TRUE(counted) << "the end row never showed " << c.counted_before;
        EXPECT_EQ(ticks.moves(), 1);
        EXPECT_EQ(ticks.schedule().startTime, c.moved_start);
        if (wrong > 0) return;
      }
    }
  }
}

const MoveCase kMoveCases[] = {
    // A one-minute programme from 20:00, ending 20:01:00; the roll-over after the wait.
    {"RollOverWithoutWait", {"2024/5/1/20/0/0", "1", "真", "0"}, 57000, -1, 66000,
     "2024/5/2/20/0/0", "00:00:02"},
    {"RollOverEmptyWait", {"2024/5/1/20/0/0", "1", "真", ""}, 57000, -1, 66000,
     "2024/5/2/20/0/0", "00:00:02"},
    {"RollOverAfterAMinute", {"2024/5/1/20/0/0", "1", "真", "60"}, 57000, -1, 126000,
     "2024/5/2/20/0/0", "00:00:02"},
    // A one-hour programme, the hotkey pressed half-way, auto-reset on or off.
    {"NextDayHotkeyMidProgramme", {"2024/5/1/20/0/0", "60", "真", "0"}, 1797000, 1800000, 1806000,
     "2024/5/2/20/0/0", "00:30:01"},
    {"NextDayHotkeyAutoResetOff", {"2024/5/1/20/0/0", "60", "", ""}, 1797000, 1800000, 1806000,
     "2024/5/2/20/0/0", "00:30:01"},
    // Pressed in the wait after the end, while the supervisor starts the end timer every tenth.
    {"NextDayHotkeyInTheWait", {"2024/5/1/20/0/0", "1", "真", "60"}, 57000, 80000, 86000,
     "2024/5/2/20/0/0", "00:00:02"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartMoveSequenceTest, testing::ValuesIn(kMoveCases),
                         [](const testing::TestParamInfo<MoveCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StartUpSequenceTest, AProgrammeNotBegunNeverStartsTheEndTimer) {
  // The window is created counting up; the supervisor may tick before the first start tick.
  for (const TimerOrder& order : AllTimerOrders()) {
    SCOPED_TRACE(Describe(order));
    TickSequence ticks({"2024/5/1/20/10/0", "60", "真", ""}, At("2024/5/1/20/0/0"), 0, order);
    ticks.observe = [](const std::string& readout, bool running) {
      EXPECT_EQ(readout, "00:00:00");
      EXPECT_FALSE(running);
    };
    ticks.RunUntil(3000);
  }
}

TEST(StartUpSequenceTest, AProgrammeOnAirCountsFromTheFirstTenth) {
  for (const TimerOrder& order : AllTimerOrders()) {
    SCOPED_TRACE(Describe(order));
    TickSequence ticks({"2024/5/1/19/30/0", "60", "真", ""}, At("2024/5/1/20/0/0"), 0, order);
    ticks.RunUntil(0);
    EXPECT_TRUE(ticks.endRunning());
    EXPECT_EQ(ticks.endReadout(), "00:30:00");
  }
}

TEST(StartMoveSequenceTest, ARollOverOntoAProgrammeOnAirCountsAtTheMove) {
  // Three days old at start-up, the start rolls over to today's 19:30, which is on air.
  for (const TimerOrder& order : AllTimerOrders()) {
    SCOPED_TRACE(Describe(order));
    TickSequence ticks({"2024/4/28/19/30/0", "60", "真", ""}, At("2024/5/1/20/0/0"), 0, order);
    bool checked = false;
    ticks.observe = [&](const std::string& readout, bool running) {
      if (ticks.moves() == 1 && !checked) {
        checked = true;
        EXPECT_EQ(readout, "00:30:00");
        EXPECT_TRUE(running);
        EXPECT_EQ(ticks.caption(), kUp);
      }
    };
    ticks.RunUntil(500);
    EXPECT_TRUE(checked);
    EXPECT_EQ(ticks.schedule().startTime, "2024/5/1/19/30/0");
    EXPECT_TRUE(ticks.endRunning());
    EXPECT_EQ(ticks.endReadout(), "00:30:00");
  }
}

TEST(StartMoveSequenceTest, ASaveOfALongerProgrammeCountsToTheNewEndAtOnce) {
  // The start stays; the end row turns to the new end in the save itself.
  for (const TimerOrder& order : AllTimerOrders()) {
    SCOPED_TRACE(Describe(order));
    TickSequence ticks({"2024/5/1/19/30/0", "60", "真", ""}, At("2024/5/1/20/0/0"), 0, order);
    ticks.RunUntil(900);
    EXPECT_EQ(ticks.endReadout(), "00:30:00");
    ticks.SetProgrammeMinutes("90");
    ticks.MoveStart(ticks.schedule().startTime);
    EXPECT_EQ(ticks.endReadout(), "01:00:00");
    EXPECT_TRUE(ticks.endRunning());
    ticks.RunUntil(1200);
    EXPECT_EQ(ticks.endReadout(), "00:59:59");
  }
}

// What the rows must agree on at `now` under `schedule`: the end row shows the time left while
// the start has passed and its end has not (00:00:00 otherwise), and the caption counts up once
// the start has passed.
std::string SettledEndRow(DateTime now, const Schedule& schedule, const ZoneConversions& zones) {
  if (!IsLater(now, ParseDateTime(schedule.startTime))) return "00:00:00";
  return EndTick(now, schedule, zones).readout;
}

// A change of the schedule, or none, while the timers tick around some moment of a programme.
struct AgreementCase {
  const char* name;
  Schedule schedule;
  std::int64_t first_ms;    // the first tick, after 20:00:00 on 2024-05-01
  std::int64_t change_ms;   // a save or the hotkey in this tenth; -1: none
  const char* new_start;    // the start the change sets; nullptr: the same start (a save)
  const char* new_minutes;  // the programme length the change sets; nullptr: the same
  std::int64_t last_ms;
  const char* shown_after_change;  // the end row right after the change; nullptr: no change
};

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

class RowAgreementTest : public testing::TestWithParam<AgreementCase> {};

// After every tenth's pass of the timers and right after every change of the schedule, in every
// order of the timers and wherever a change falls within a tenth, the end row shows what the
// start row implies: no tenth of 00:00:00 while the programme is on, no stale count after a move.
TEST_P(RowAgreementTest, TheEndRowNeverContradictsTheStartRow) {
  const AgreementCase& c = GetParam();
  const DateTime base = At("2024/5/1/20/0/0");
  const int slots = c.change_ms < 0 ? 1 : 5;
  for (const TimerOrder& order : AllTimerOrders()) {
    for (int change_slot = 0; change_slot < slots; ++change_slot) {
      for (std::int64_t phase : {0, 40}) {
        SCOPED_TRACE(testing::Message() << Describe(order) << ", change before handler "
                                        << change_slot << ", ticks at +" << phase << " ms");
        TickSequence ticks(c.schedule, base, c.first_ms + phase, order);
        const DateTime unused = 0;  // no empty start here
        const FakeZone zone(unused, 8 * 3600);
        int wrong = 0;
        const auto check = [&](const char* when) {
          const std::string expected = SettledEndRow(ticks.now(), ticks.schedule(), zone);
          const bool started = IsLater(ticks.now(), ParseDateTime(ticks.schedule().startTime));
          if (ticks.endReadout() == expected && ticks.caption() == (started ? kUp : kDown)) return;
          if (++wrong == 1) {
            ADD_FAILURE() << when << " at " << FormatSlashForm(ticks.now()) << " the end row shows "
                          << ticks.endReadout() << " where " << expected << " is due, caption "
                          << ticks.caption();
          }
        };
        bool changed = false;
        ticks.between = [&](std::int64_t ms, int slot) {
          if (c.change_ms >= 0 && ms == c.change_ms + phase && slot == change_slot) {
            if (c.new_minutes) ticks.SetProgrammeMinutes(c.new_minutes);
            ticks.MoveStart(c.new_start ? c.new_start : ticks.schedule().startTime);
            changed = true;
            EXPECT_EQ(ticks.endReadout(), c.shown_after_change);
            check("right after the change");
          }
          if (slot == 4) check("after the pass");
        };
        ticks.RunUntil(c.last_ms + phase);
        EXPECT_EQ(changed, c.change_ms >= 0);
        if (wrong > 0) return;
      }
    }
  }
}

const AgreementCase kAgreementCases[] = {
    // The start second of a one-hour programme at 20:00: the end row turns with the start row.
    {"StartSecond", {"2024/5/1/20/0/3", "60", "真", "0"}, 0, -1, nullptr, nullptr, 6000, nullptr},
    // Its end and the roll-over one second after it.
    {"EndAndRollOver",
     {"2024/5/1/19/0/3", "60", "真", "0"},
     0,
     -1,
     nullptr,
     nullptr,
     6000,
     nullptr},
    {"EndAndWait", {"2024/5/1/19/0/2", "60", "真", "2"}, 0, -1, nullptr, nullptr, 7000, nullptr},
    {"EndWithoutReset", {"2024/5/1/19/0/2", "60", "", "0"}, 0, -1, nullptr, nullptr, 5000, nullptr},
    // Saves on air: unchanged, a longer programme, a shorter one that has ended, a later start.
    {"SaveUnchanged",
     {"2024/5/1/19/30/0", "60", "真", "0"},
     0,
     1500,
     nullptr,
     nullptr,
     3000,
     "00:29:59"},
    {"SaveLonger", {"2024/5/1/19/30/0", "60", "真", "0"}, 0, 1500, nullptr, "90", 3000, "00:59:59"},
    {"SaveEnded", {"2024/5/1/19/30/0", "60", "", "0"}, 0, 1500, nullptr, "20", 3000, "00:00:00"},
    {"SaveLaterStart",
     {"2024/5/1/19/30/0", "60", "真", "0"},
     0,
     1500,
     "2024/5/1/21/0/0",
     nullptr,
     3000,
     "00:00:00"},
    {"SaveEarlierStart",
     {"2024/5/1/20/30/0", "60", "真", "0"},
     0,
     1500,
     "2024/5/1/19/45/0",
     nullptr,
     3000,
     "00:44:59"},
    // A start saved days ago with the automatic move on: moved onto today's programme on air.
    {"SaveStartDaysAgo",
     {"2024/5/1/20/30/0", "60", "真", "0"},
     0,
     1500,
     "2024/4/27/19/45/0",
     nullptr,
     3000,
     "00:44:59"},
    // The next-day hotkey on air.
    {"NextDayOnAir",
     {"2024/5/1/19/30/0", "60", "真", "0"},
     0,
     1500,
     "2024/5/2/19/30/0",
     nullptr,
     3000,
     "00:00:00"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RowAgreementTest, testing::ValuesIn(kAgreementCases),
                         [](const testing::TestParamInfo<AgreementCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(EndRowAfterSupervisorTest, TheEndTickRunsAtOnceWhenTheSupervisorStartsIt) {
  DateTime now = At("2024/5/1/20/0/1");
  const FakeZone zone(now, 8 * 3600);
  const Schedule schedule{"2024/5/1/20/0/0", "60", "真", "30"};
  const SupervisorResult run = SupervisorTick(now, schedule, true, zone);
  ASSERT_EQ(run.endTimer, EndTimer::Run);
  const struct {
    bool running, changed, runs_after;
    const char* readout;  // nullptr: left as it is
  } cases[] = {
      {false, false, true, "00:59:59"},  // started now: its tick runs at once
      {true, false, true, nullptr},      // running: its own tick keeps the row
      {true, true, true, "00:59:59"},    // running, but the row is stale
      {false, true, true, "00:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "running " << c.running << " changed " << c.changed);
    const EndRowUpdate update =
        EndRowAfterSupervisor(now, schedule, run, c.running, c.changed, zone);
    EXPECT_EQ(update.endTimerRuns, c.runs_after);
    EXPECT_EQ(update.readout, c.readout ? std::optional<std::string>(c.readout) : std::nullopt);
  }
}

TEST(EndRowAfterSupervisorTest, InTheWaitTheStartedTimerStopsAtOnceAtZero) {
  DateTime now = At("2024/5/1/21/0/10");
  const FakeZone zone(now, 0);
  const Schedule schedule{"2024/5/1/20/0/0", "60", "真", "30"};
  const SupervisorResult run = SupervisorTick(now, schedule, true, zone);
  ASSERT_EQ(run.endTimer, EndTimer::Run);
  const EndRowUpdate update = EndRowAfterSupervisor(now, schedule, run, false, false, zone);
  EXPECT_FALSE(update.endTimerRuns);
  EXPECT_EQ(update.readout, "00:00:00");
}

TEST(EndRowAfterSupervisorTest, StopAndLeave) {
  DateTime now = At("2024/5/1/21/0/31");
  const FakeZone zone(now, 0);
  const Schedule off{"2024/5/1/20/0/0", "60", "", "30"};
  const SupervisorResult leave = SupervisorTick(now, off, true, zone);
  ASSERT_EQ(leave.endTimer, EndTimer::Leave);
  // Left alone, a running timer runs on and stops itself; after a change the row is reset.
  EXPECT_TRUE(EndRowAfterSupervisor(now, off, leave, true, false, zone).endTimerRuns);
  EXPECT_FALSE(EndRowAfterSupervisor(now, off, leave, true, false, zone).readout);
  EXPECT_FALSE(EndRowAfterSupervisor(now, off, leave, false, false, zone).endTimerRuns);
  const EndRowUpdate changed = EndRowAfterSupervisor(now, off, leave, true, true, zone);
  EXPECT_FALSE(changed.endTimerRuns);
  EXPECT_EQ(changed.readout, "00:00:00");
  const SupervisorResult stop = SupervisorTick(now, {"2024/5/1/22/0/0", "60", "", ""}, true, zone);
  ASSERT_EQ(stop.endTimer, EndTimer::Stop);
  for (const bool running : {false, true}) {
    const EndRowUpdate update = EndRowAfterSupervisor(now, off, stop, running, false, zone);
    EXPECT_FALSE(update.endTimerRuns);
    EXPECT_EQ(update.readout, "00:00:00");
  }
}

TEST(RefreshCountdownTest, AllRowsFromOneReading) {
  DateTime now = 0;
  const FakeZone zone(now, 8 * 3600);
  const struct {
    const char* now;
    Schedule schedule;
    const char* caption;
    const char* start_readout;
    bool end_runs;
    const char* end_readout;
    const char* new_start;  // nullptr: none
  } cases[] = {
      {"2024/5/1/19/0/0",
       {"2024/5/1/20/0/0", "60", "真", "30"},
       "开播倒计：",
       "01:00:00",
       false,
       "00:00:00",
       nullptr},
      {"2024/5/1/20/0/0",
       {"2024/5/1/20/0/0", "60", "真", "30"},
       "开播倒计：",
       "00:00:00",
       false,
       "00:00:00",
       nullptr},
      {"2024/5/1/20/0/1",
       {"2024/5/1/20/0/0", "60", "真", "30"},
       "开播正计：",
       "00:00:01",
       true,
       "00:59:59",
       nullptr},
      {"2024/5/1/21/0/0",
       {"2024/5/1/20/0/0", "60", "真", "30"},
       "开播正计：",
       "01:00:00",
       true,
       "00:00:00",
       nullptr},
      {"2024/5/1/21/0/10",
       {"2024/5/1/20/0/0", "60", "真", "30"},
       "开播正计：",
       "01:00:10",
       false,
       "00:00:00",
       nullptr},
      {"2024/5/1/21/0/31",
       {"2024/5/1/20/0/0", "60", "", "30"},
       "开播正计：",
       "01:00:31",
       false,
       "00:00:00",
       nullptr},
      {"2024/5/1/21/0/31",
       {"2024/5/1/20/0/0", "60", "真", "30"},
       "开播倒计：",
       "22:59:29",
       false,
       "00:00:00",
       "2024/5/2/20/0/0"},
      {"2024/5/1/20/30/0",
       {"2024/4/28/20/0/0", "60", "真", ""},
       "开播正计：",
       "00:30:00",
       true,
       "00:30:00",
       "2024/5/1/20/0/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now << " " << c.schedule.startTime);
    now = At(c.now);
    const CountdownRefresh refresh = RefreshCountdown(now, c.schedule, zone);
    EXPECT_EQ(refresh.start.caption, c.caption);
    EXPECT_EQ(refresh.start.readout, c.start_readout);
    EXPECT_EQ(refresh.end.endTimerRuns, c.end_runs);
    EXPECT_EQ(refresh.end.readout, c.end_readout);
    EXPECT_EQ(refresh.newStartTime,
              c.new_start ? std::optional<std::string>(c.new_start) : std::nullopt);
  }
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
    // The caption still counts up from the window's creation, but a start ahead has not begun and
    // does not roll over, though its end lies behind.
    {"StartAheadNegativeProgramme", "2024/5/1/21/0/0", "-120", "真", "", "2024/5/1/21/0/0",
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
