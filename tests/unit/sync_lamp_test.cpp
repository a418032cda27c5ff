#include "timesync/sync_lamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "timesync/ntp_schedule.h"

namespace vantrel {
namespace {

constexpr std::int64_t kMs = kNanosPerMilli;

NtpSample Offset(std::int64_t ns) { return {ns, 20 * kMs}; }

TEST(SyncLampHistoryTest, GreyUntilTheFirstQueryEnds) {
  SyncLampHistory history;
  EXPECT_EQ(history.StateAt(0), LampState::Grey);
  EXPECT_EQ(history.StateAt(kLampSilenceMs * 3), LampState::Grey);
}

TEST(SyncLampHistoryTest, TheOffsetOfTheAnswerDecides) {
  struct Case {
    std::int64_t offset_ns;
    LampState state;
  } cases[] = {
      {0, LampState::Green},
      {40 * kMs, LampState::Green},
      {-40 * kMs, LampState::Green},
      {100 * kMs, LampState::Green},
      {-100 * kMs, LampState::Green},
      {100 * kMs + 1, LampState::Amber},
      {300 * kMs, LampState::Amber},
      {-300 * kMs, LampState::Amber},
      {1000 * kMs, LampState::Amber},
      {1000 * kMs + 1, LampState::Red},
      {-3000 * kMs, LampState::Red},
      {3000 * kMs, LampState::Red},
      {std::numeric_limits<std::int64_t>::min(), LampState::Red},
      {std::numeric_limits<std::int64_t>::max(), LampState::Red},
  };
  for (const Case& c : cases) {
    SyncLampHistory history;
    history.QueryEnded(1000, Offset(c.offset_ns));
    EXPECT_EQ(history.StateAt(1000), c.state) << c.offset_ns << " ns";
    EXPECT_EQ(history.StateAt(1000 + kLampSilenceMs), c.state) << c.offset_ns << " ns, an hour on";
  }
}

TEST(SyncLampHistoryTest, NoAnswerAtAllIsRed) {
  SyncLampHistory history;
  history.QueryEnded(5000, std::nullopt);
  EXPECT_EQ(history.StateAt(5000), LampState::Red);
}

TEST(SyncLampHistoryTest, AnUnansweredQueryKeepsARecentAnswerUntilAnHourHasPassed) {
  SyncLampHistory history;
  history.QueryEnded(1000, Offset(40 * kMs));
  history.QueryEnded(1000 + kLampPollMs, std::nullopt);
  EXPECT_EQ(history.StateAt(1000 + kLampPollMs), LampState::Green);
  EXPECT_EQ(history.StateAt(1000 + kLampSilenceMs), LampState::Green);
  EXPECT_EQ(history.StateAt(1000 + kLampSilenceMs + 1), LampState::Red);
  // A new answer counts afresh.
  history.QueryEnded(2000 + kLampSilenceMs, Offset(300 * kMs));
  EXPECT_EQ(history.StateAt(2000 + kLampSilenceMs), LampState::Amber);
}

TEST(NextLampQueryDelayTest, FifteenMinutesSpreadByAMinuteNeverBelowThePagesRule) {
  EXPECT_EQ(NextLampQueryDelayMs(0), 15u * 60 * 1000);
  EXPECT_EQ(NextLampQueryDelayMs(-1), 14u * 60 * 1000);
  EXPECT_EQ(NextLampQueryDelayMs(1), 16u * 60 * 1000);
  EXPECT_EQ(NextLampQueryDelayMs(0.5), 15u * 60 * 1000 + 30 * 1000);
  // Out of range or not a number: clamped, never more often than the time page may ask.
  EXPECT_EQ(NextLampQueryDelayMs(-1e9), 14u * 60 * 1000);
  EXPECT_EQ(NextLampQueryDelayMs(std::numeric_limits<double>::quiet_NaN()), 15u * 60 * 1000);
  for (double spread = -1; spread <= 1; spread += 0.125) {
    EXPECT_GE(NextLampQueryDelayMs(spread), kNtpPollIntervalMs);
  }
}

TEST(SyncLampScheduleTest, AtOnceWhenOnThenAfterEachDelay) {
  SyncLampSchedule schedule;
  EXPECT_FALSE(schedule.Due(100, false));
  EXPECT_TRUE(schedule.Due(100, true));
  schedule.QueryStarted(100, 0);
  EXPECT_FALSE(schedule.Due(101, true));
  EXPECT_FALSE(schedule.Due(100 + kLampPollMs - 1, true));
  EXPECT_TRUE(schedule.Due(100 + kLampPollMs, true));
  EXPECT_FALSE(schedule.Due(100 + kLampPollMs, false));
}

TEST(SyncLampStepTest, AClockChangeGreysTheLampUntilTheNextQueryEnds) {
  const std::optional<NtpSample> none;
  const struct {
    const char* what;
    std::optional<NtpSample> before;  // the answer the lamp had
    std::optional<NtpSample> after;   // the answer of the query after the change
    LampState state;                  // what the lamp shows once that query ended
  } cases[] = {
      {"green, then set 5 min wrong", Offset(40 * kMs), Offset(300'000 * kMs), LampState::Red},
      {"red, then set right", Offset(3000 * kMs), Offset(20 * kMs), LampState::Green},
      {"green, then set 0.3 s wrong", Offset(20 * kMs), Offset(-300 * kMs), LampState::Amber},
      {"green, then no answer", Offset(20 * kMs), none, LampState::Red},
      {"never answered, then an answer", none, Offset(20 * kMs), LampState::Green},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SyncLampHistory history;
    history.QueryEnded(1000, c.before);
    EXPECT_NE(history.StateAt(2000), LampState::Grey);
    history.ClockChanged();
    EXPECT_EQ(history.StateAt(2000), LampState::Grey);
    EXPECT_EQ(history.StateAt(2000 + kLampSilenceMs * 2), LampState::Grey);
    history.QueryEnded(70000, c.after);
    EXPECT_EQ(history.StateAt(70000), c.state);
  }
}

TEST(SyncLampStepTest, AfterAClockChangeTheLampAsksAsSoonAsTheMinuteRuleAllows) {
  constexpr std::uint64_t kStart = 50'000;  // the last query started then
  const struct {
    const char* what;
    std::uint64_t changed_ms;  // when the clock was changed
    std::uint64_t due_ms;      // when the lamp asks next
  } cases[] = {
      {"just after a query started", kStart + 1, kStart + kNtpPollIntervalMs},
      {"5 s after", kStart + 5000, kStart + kNtpPollIntervalMs},
      {"63.999 s after", kStart + kNtpPollIntervalMs - 1, kStart + kNtpPollIntervalMs},
      {"64 s after", kStart + kNtpPollIntervalMs, kStart + kNtpPollIntervalMs},
      {"10 minutes after", kStart + 600'000, kStart + 600'000},
      {"a minute before the next query", kStart + kLampPollMs - 60'000,
       kStart + kLampPollMs - 60'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SyncLampSchedule schedule;
    ASSERT_TRUE(schedule.Due(kStart, true));
    schedule.QueryStarted(kStart, 0);
    EXPECT_FALSE(schedule.Due(c.changed_ms, true));
    schedule.ClockChanged();
    if (c.due_ms > c.changed_ms) {
      EXPECT_FALSE(schedule.Due(c.due_ms - 1, true));
    }
    EXPECT_TRUE(schedule.Due(c.due_ms, true));
    EXPECT_FALSE(schedule.Due(c.due_ms, false)) << "never while off";
    // A second change asks no sooner.
    schedule.ClockChanged();
    EXPECT_TRUE(schedule.Due(c.due_ms, true));
    if (c.due_ms > c.changed_ms) {
      EXPECT_FALSE(schedule.Due(c.due_ms - 1, true));
    }
    // The query asked then sets the quarter of an hour afresh.
    schedule.QueryStarted(c.due_ms, 0);
    EXPECT_FALSE(schedule.Due(c.due_ms + kLampPollMs - 1, true));
    EXPECT_TRUE(schedule.Due(c.due_ms + kLampPollMs, true));
  }
}

TEST(SyncLampStepTest, AChangeBeforeTheFirstQueryChangesNothing) {
  SyncLampSchedule schedule;
  schedule.ClockChanged();
  EXPECT_FALSE(schedule.Due(100, false));
  EXPECT_TRUE(schedule.Due(100, true));
}

}  // namespace
}  // namespace vantrel
