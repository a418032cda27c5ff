// Timers that tick on the wall clock's boundaries: a form with timers whose
// intervals divide a second, aligned to the wall clock.

#include <gtest/gtest.h>

#include <vector>

#include "ui/toolkit.h"

namespace vantrel {
namespace {

enum class TestTimer : int { Tenths, Fifths, StartedLater, Uneven };
constexpr int kTenths = 0, kFifths = 1, kStartedLater = 2, kUneven = 3;

const ui::TimerDescription kTimers[] = {
    {VANTREL_ROLE(TestTimer, Tenths), 100},
    {VANTREL_ROLE(TestTimer, Fifths), 200},
    {VANTREL_ROLE(TestTimer, StartedLater), 0},
    {VANTREL_ROLE(TestTimer, Uneven), 300},  // does not divide a second: an ordinary window timer
};

const ui::FormDescription kForm = {
    "WallClockTimerTest", false, RGB(0, 0, 0), false, 0, 0, 100, 100, {}, kTimers,
};

struct Tick {
  int timer;
  LONGLONG ms;  // the system time the handler read, in milliseconds
};

LONGLONG SystemMs() { return ui::WallClockWaker::SystemTimeTicks() / 10000; }

class TickingForm : public ui::Form {
 public:
  TickingForm() : ui::Form(kForm) { AlignTimersToWallClock(true); }
  std::vector<Tick> ticks;
  bool startLaterOnFirstTick = false;

 protected:
  void OnCreated() override {
    SetTimerInterval(kTenths, 100);
    SetTimerInterval(kFifths, 200);
    SetTimerInterval(kUneven, 300);
  }
  void OnTimer(int timer) override {
    ticks.push_back({timer, SystemMs()});
    if (startLaterOnFirstTick && timer == kTenths) {
      SetTimerInterval(kStartedLater, 100);
      startLaterOnFirstTick = false;
    }
  }
};

void RunMessagesFor(ULONGLONG ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

std::vector<LONGLONG> TimesOf(const std::vector<Tick>& ticks, int timer) {
  std::vector<LONGLONG> times;
  for (const Tick& t : ticks) {
    if (t.timer == timer) times.push_back(t.ms);
  }
  return times;
}

class WallClockTimerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::InitializeToolkit(); }
  void TearDown() override {
    form.Destroy();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  }
  TickingForm form;
};

// A handler that ran before the boundary would read the old second and the
// read-out would stay a whole tick behind; one that ran twice for a boundary
// would do the work twice. Each tick must read a later interval than the tick
// before it.
TEST_F(WallClockTimerTest, EachTimerTicksOnceForEachOfItsBoundariesAfterIt) {
  ASSERT_TRUE(form.Create(nullptr));
  RunMessagesFor(750);
  struct Case {
    int timer;
    LONGLONG intervalMs;
    size_t atLeast;
  };
  for (const Case c : {Case{kTenths, 100, 3}, Case{kFifths, 200, 2}}) {
    SCOPED_TRACE(c.timer);
    const std::vector<LONGLONG> times = TimesOf(form.ticks, c.timer);
    EXPECT_GE(times.size(), c.atLeast);
    for (size_t i = 1; i < times.size(); ++i) {
      EXPECT_GT(times[i] / c.intervalMs, times[i - 1] / c.intervalMs) << "tick " << i;
    }
  }
  EXPECT_GE(TimesOf(form.ticks, kUneven).size(), 1u);
  EXPECT_TRUE(TimesOf(form.ticks, kStartedLater).empty());
}

// At a boundary that two timers share they tick in the order of the
// description, so a handler can rely on the work of the one listed before it.
TEST_F(WallClockTimerTest, TimersOfOneBoundaryTickInTheirOrder) {
  ASSERT_TRUE(form.Create(nullptr));
  RunMessagesFor(750);
  size_t shared = 0;
  for (size_t i = 1; i < form.ticks.size(); ++i) {
    const Tick& before = form.ticks[i - 1];
    const Tick& tick = form.ticks[i];
    if (tick.timer != kFifths) continue;
    // The tenths timer ticked for the same boundary just before.
    ASSERT_EQ(before.timer, kTenths) << "tick " << i;
    EXPECT_EQ(before.ms / 100, tick.ms / 100) << "tick " << i;
    ++shared;
  }
  EXPECT_GE(shared, 2u);
}

// A timer started inside a tick (as the supervisor starts the end tick) waits
// for the next boundary rather than ticking again for the one just passed.
TEST_F(WallClockTimerTest, ATimerStartedInATickFirstTicksAtTheNextBoundary) {
  form.startLaterOnFirstTick = true;
  ASSERT_TRUE(form.Create(nullptr));
  RunMessagesFor(550);
  const std::vector<LONGLONG> tenths = TimesOf(form.ticks, kTenths);
  const std::vector<LONGLONG> later = TimesOf(form.ticks, kStartedLater);
  ASSERT_FALSE(tenths.empty());
  ASSERT_GE(later.size(), 2u);
  EXPECT_GT(later.front() / 100, tenths.front() / 100);
  for (size_t i = 1; i < later.size(); ++i) EXPECT_GT(later[i] / 100, later[i - 1] / 100);
}

// Forms share one wake: at each boundary the form aligned first ticks first
// (the clock window before the settings window), and when its window goes the
// other form keeps ticking.
TEST_F(WallClockTimerTest, FormsTickInTheOrderTheyWereAlignedAndOutliveEachOther) {
  std::vector<Tick> shared;
  class LoggingForm : public TickingForm {
   public:
    LoggingForm(std::vector<Tick>& log, int id) : log_(log), id_(id) {}

   protected:
    void OnTimer(int timer) override {
      if (timer == kTenths) log_.push_back({id_, SystemMs()});
    }

   private:
    std::vector<Tick>& log_;
    int id_;
  };
  LoggingForm first(shared, 1), second(shared, 2);
  ASSERT_TRUE(first.Create(nullptr));
  ASSERT_TRUE(second.Create(nullptr));
  RunMessagesFor(550);
  size_t pairs = 0;
  for (size_t i = 0; i < shared.size(); ++i) {
    if (shared[i].timer != 2) continue;
    // The second form's tick for a boundary comes right after the first's.
    ASSERT_GT(i, 0u);
    EXPECT_EQ(shared[i - 1].timer, 1) << "tick " << i;
    EXPECT_EQ(shared[i - 1].ms / 100, shared[i].ms / 100) << "tick " << i;
    ++pairs;
  }
  EXPECT_GE(pairs, 3u);

  first.Destroy();
  shared.clear();
  RunMessagesFor(350);
  const std::vector<LONGLONG> after = TimesOf(shared, 2);
  EXPECT_GE(after.size(), 2u);
  EXPECT_TRUE(TimesOf(shared, 1).empty());
  second.Destroy();
}

TEST_F(WallClockTimerTest, AStoppedTimerTicksNoMore) {
  ASSERT_TRUE(form.Create(nullptr));
  RunMessagesFor(250);
  form.SetTimerInterval(kTenths, 0);
  form.SetTimerInterval(kFifths, 0);
  form.SetTimerInterval(kUneven, 0);
  form.ticks.clear();
  RunMessagesFor(350);
  EXPECT_TRUE(form.ticks.empty());
}

}  // namespace
}  // namespace vantrel
