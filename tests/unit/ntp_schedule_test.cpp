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

TEST(AdvanceByTest, CarriesFromMillisecondsUpToTheYear) {
  const struct {
    const char* what;
    TimeRecord base;
    std::uint64_t elapsed;
    const char* expected;
  } cases[] = {
      {"nothing elapsed", MakeTimeRecord(2024, 1, 1, 8, 0, 0, 500), 0, "2024-1-1 8:0:0:500 w0"},
      {"within the second", MakeTimeRecord(2024, 1, 1, 8, 0, 0, 500), 499, "2024-1-1 8:0:0:999 w0"},
      {"into the next second", MakeTimeRecord(2024, 1, 1, 8, 0, 0, 500), 500, "2024-1-1 8:0:1:0 w0"},
      {"one poll interval", MakeTimeRecord(2024, 1, 1, 8, 0, 0, 500), 64000, "2024-1-1 8:1:4:500 w0"},
      {"into the next year", MakeTimeRecord(2023, 12, 31, 23, 59, 59, 900), 100, "2024-1-1 0:0:0:0 w0"},
      {"onto a leap day", MakeTimeRecord(2024, 2, 28, 23, 59, 59, 999), 1, "2024-2-29 0:0:0:0 w0"},
      {"past February in a common year", MakeTimeRecord(2023, 2, 28, 23, 59, 59, 999), 1,
       "2023-3-1 0:0:0:0 w0"},
      {"a whole day", MakeTimeRecord(2024, 3, 5, 14, 7, 9, 45), 86400000, "2024-3-6 14:7:9:45 w0"},
      {"fifty days", MakeTimeRecord(2024, 3, 5, 14, 7, 9, 45), 50ull * 86400000 + 1,
       "2024-4-24 14:7:9:46 w0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(AdvanceBy(c.base, c.elapsed)), c.expected) << c.what;
}

TEST(AdvanceByTest, ClearsTheWeekdayAndRejectsRecordsWithoutADate) {
  TimeRecord base = MakeTimeRecord(2024, 1, 1, 8, 0, 0);
  base.day_of_week = 1;
  EXPECT_EQ(AdvanceBy(base, 10).day_of_week, 0);
  EXPECT_EQ(AdvanceBy(TimeRecord{}, 1000), TimeRecord{});
  EXPECT_EQ(AdvanceBy(MakeTimeRecord(2024, 13, 1, 0, 0, 0), 1000), TimeRecord{});
}

TEST(BeijingClockReadingTest, ShowsTheFailureTimeUntilAnAnswerAndAfterAFailure) {
  BeijingClockReading reading;
  EXPECT_EQ(Shown(reading.At(123456)), "1970-1-1 0:0:0:0 w0");

  reading.Answered(MakeTimeRecord(2024, 1, 1, 8, 0, 0, 500), 10000);
  EXPECT_EQ(Shown(reading.At(10000)), "2024-1-1 8:0:0:500 w0");
  EXPECT_EQ(Shown(reading.At(10100)), "2024-1-1 8:0:0:600 w0");
  EXPECT_EQ(Shown(reading.At(10000 + 63900)), "2024-1-1 8:1:4:400 w0");
  // A tick read before the answer's arrival time does not run backwards.
  EXPECT_EQ(Shown(reading.At(9000)), "2024-1-1 8:0:0:500 w0");

  reading.Answered(MakeTimeRecord(2024, 1, 1, 8, 1, 5, 0), 75000);
  EXPECT_EQ(Shown(reading.At(75250)), "2024-1-1 8:1:5:250 w0");

  reading.Failed();
  EXPECT_EQ(Shown(reading.At(75350)), "1970-1-1 0:0:0:0 w0");
}

TEST(ClockSettingForTest, WholeSecondOfTheAnswerAndNothingForTheFailureTime) {
  const std::optional<TimeRecord> set = ClockSettingFor(MakeTimeRecord(2024, 1, 1, 8, 0, 0, 999));
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(Shown(*set), "2024-1-1 8:0:0:0 w0");

  TimeRecord with_weekday = MakeTimeRecord(2023, 12, 31, 23, 59, 59, 1);
  with_weekday.day_of_week = 6;
  ASSERT_TRUE(ClockSettingFor(with_weekday).has_value());
  EXPECT_EQ(Shown(*ClockSettingFor(with_weekday)), "2023-12-31 23:59:59:0 w0");

  EXPECT_FALSE(ClockSettingFor(NtpFailureTime()).has_value());
  EXPECT_FALSE(ClockSettingFor(TimeRecord{}).has_value());
  // One millisecond after the failure time is an answer like any other.
  EXPECT_TRUE(ClockSettingFor(MakeTimeRecord(1970, 1, 1, 0, 0, 0, 1)).has_value());
}

}  // namespace
}  // namespace vantrel
