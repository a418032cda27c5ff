#include "timesync/ntp_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {
namespace {

// The displayed form plus the weekday, which every record made here leaves 0.
std::string Shown(const TimeRecord& time) {
  return FormatTimeWithMillis(time) + " w" + std::to_string(time.day_of_week);
}

TEST(ShouldQueryTest, FollowsVisibilityAndTheMinuteSpacing) {
  const std::optional<std::uint64_t> never;
  const struct {
    const char* what;
    std::uint64_t now;
    std::optional<std::uint64_t> last;
    bool visible;
    bool became_visible;
    bool expected;
  } cases[] = {
      {"hidden, never asked", 5000, never, false, false, false},
      {"hidden, long overdue", 500000, 1000, false, false, false},
      {"visible, never asked", 5000, never, true, false, true},
      {"just came into view, asked a second ago", 5000, 4000, true, true, true},
      {"in view, asked just now", 5000, 5000, true, false, false},
      {"in view, 63.999 s after", 1000 + 63999, 1000, true, false, false},
      {"in view, 64 s after", 1000 + 64000, 1000, true, false, true},
      {"in view, long after", 1000000, 1000, true, false, true},
      {"clock behind the last start", 1000, 5000, true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShouldQuery(c.now, c.last, c.visible, c.became_visible), c.expected) << c.what;
  }
}

TEST(NtpPollScheduleTest, AsksOnShowingThenOncePerIntervalWhileShown) {
  NtpPollSchedule schedule;
  // Hidden from the start: no query.
  EXPECT_FALSE(schedule.Due(0, false));
  EXPECT_FALSE(schedule.Due(100, false));
  // Shown: asks at once.
  EXPECT_TRUE(schedule.Due(1000, true));
  schedule.QueryStarted(1000);
  EXPECT_FALSE(schedule.Due(1100, true));
  EXPECT_FALSE(schedule.Due(1000 + kNtpPollIntervalMs - 100, true));
  EXPECT_TRUE(schedule.Due(1000 + kNtpPollIntervalMs, true));
  schedule.QueryStarted(1000 + kNtpPollIntervalMs);
  // Hidden and shown again a few seconds later: asks again on showing.
  EXPECT_FALSE(schedule.Due(70000, false));
  EXPECT_TRUE(schedule.Due(71000, true));
  schedule.QueryStarted(71000);
  EXPECT_FALSE(schedule.Due(71100, true));
  // A click's query restarts the interval.
  schedule.QueryStarted(80000);
  EXPECT_FALSE(schedule.Due(71000 + kNtpPollIntervalMs, true));
  EXPECT_TRUE(schedule.Due(80000 + kNtpPollIntervalMs, true));
}

TEST(NtpPollScheduleTest, ComingIntoViewCountsOnlyOnce) {
  NtpPollSchedule schedule;
  schedule.QueryStarted(0);
  EXPECT_TRUE(schedule.Due(1000, true));
  // No query could start (one was running): the next tick is not a new showing.
  EXPECT_FALSE(schedule.Due(1100, true));
}

TEST(BeijingClockReadingTest, NothingUntilTheFirstQueryEndsThenOurClockPlusTheOffset) {
  BeijingClockReading reading;
  const UnixNanos now = *UnixNanosOf(MakeTimeRecord(2026, 12, 31, 15, 59, 59, 500));
  EXPECT_FALSE(reading.At(now).has_value());
  EXPECT_FALSE(reading.SampleText().has_value());

  reading.Failed();
  ASSERT_TRUE(reading.At(now).has_value());
  EXPECT_EQ(Shown(*reading.At(now)), "1970-1-1 0:0:0:0 w0");
  EXPECT_EQ(reading.SampleText(), std::string(kNoAnswerText));

  reading.Answered({1250 * kNanosPerMilli, 38 * kNanosPerMilli});
  EXPECT_EQ(Shown(*reading.At(now)), "2027-1-1 0:0:0:750 w0");
  // Runs on with the PC clock.
  EXPECT_EQ(Shown(*reading.At(now + 100 * kNanosPerMilli)), "2027-1-1 0:0:0:850 w0");
  EXPECT_EQ(reading.SampleText(), std::string("本机偏差 -1.250 秒  往返 38 毫秒"));

  // The PC clock was set 1.249 s forward: the same instant reads 1.249 s later
  // on it, and shows the same Beijing time.
  reading.ClockStepped(1249 * kNanosPerMilli);
  EXPECT_EQ(Shown(*reading.At(now + 1249 * kNanosPerMilli)), "2027-1-1 0:0:0:750 w0");
  EXPECT_EQ(reading.SampleText(), std::string("本机偏差 -0.001 秒  往返 38 毫秒"));

  reading.Failed();
  EXPECT_EQ(Shown(*reading.At(now)), "1970-1-1 0:0:0:0 w0");
  EXPECT_EQ(reading.SampleText(), std::string(kNoAnswerText));
  // A step without an answer changes nothing.
  reading.ClockStepped(5 * kNanosPerSecond);
  EXPECT_EQ(reading.SampleText(), std::string(kNoAnswerText));
}

}  // namespace
}  // namespace vantrel
