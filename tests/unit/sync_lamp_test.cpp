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

}  // namespace
}  // namespace vantrel
