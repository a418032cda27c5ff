#include "timesync/ntp_offset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {
namespace {

constexpr std::int64_t kMs = kNanosPerMilli;
constexpr std::int64_t kSecond = kNanosPerSecond;

// The instant of a UTC date and time; the tests use valid ones only.
UnixNanos At(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  return *UnixNanosOf(MakeTimeRecord(year, month, day, hour, minute, second, ms));
}

constexpr NtpTime Ntp(std::uint32_t seconds, std::uint32_t fraction) {
  return (std::uint64_t{seconds} << 32) | fraction;
}

TEST(NtpTimeTest, OctetsAreBigEndianSecondsThenFraction) {
  const NtpTimestamp octets{0xE9, 0x3C, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x01};
  EXPECT_EQ(NtpTimeOf(octets), Ntp(0xE93C7F00, 0x80000001));
  EXPECT_EQ(OctetsOf(Ntp(0xE93C7F00, 0x80000001)), octets);
}

TEST(NtpTimeFromUnixNanosTest, KnownInstantsInBothEras) {
  const struct {
    const char* what;
    UnixNanos instant;
    NtpTime expected;
  } cases[] = {
      {"unix epoch", 0, Ntp(2208988800u, 0)},
      {"2024 new year, half second", At(2024, 1, 1, 0, 0, 0, 500), Ntp(0xE93C7F00, 0x80000000)},
      {"last second of era 0", At(2036, 2, 7, 6, 28, 15, 750), Ntp(0xFFFFFFFF, 0xC0000000)},
      {"first second of era 1", At(2036, 2, 7, 6, 28, 16), Ntp(0, 0)},
      {"a second before 1970", -kSecond, Ntp(2208988799u, 0)},
      {"one nanosecond", 1, Ntp(2208988800u, 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(NtpTimeFromUnixNanos(c.instant), c.expected) << c.what;
}

TEST(UnixNanosFromNtpTimeTest, PicksTheEraThatFollowsThePivot) {
  const UnixNanos pivot = At(2026, 1, 1, 0, 0, 0);
  const struct {
    const char* what;
    NtpTime time;
    UnixNanos expected;
  } cases[] = {
      {"the pivot itself", NtpTimeFromUnixNanos(pivot), pivot},
      {"later in era 0", Ntp(0xE93C7F00, 0x80000000) + (std::uint64_t{86400 * 800} << 32),
       At(2026, 3, 11, 0, 0, 0, 500)},
      {"early in era 1", Ntp(0, 0), At(2036, 2, 7, 6, 28, 16)},
      {"1968 reads as 2104", Ntp(0x80000000, 0), At(2104, 2, 26, 9, 42, 24)},
      {"a second before the pivot is 136 years on", NtpTimeFromUnixNanos(pivot - kSecond),
       pivot - kSecond + (std::int64_t{1} << 32) * kSecond},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(UnixNanosFromNtpTime(c.time, pivot)),
                static_cast<double>(c.expected), 1.0)
        << c.what;
  }
}

// T1..T4 as our and the server's clocks would stamp them.
struct Exchange {
  const char* what;
  UnixNanos sent;  // T1, our clock
  std::int64_t server_ahead;
  std::int64_t outward;   // network time to the server
  std::int64_t held;      // time the server takes to answer
  std::int64_t backward;  // network time back
};

NtpSample Measure(const Exchange& e) {
  const UnixNanos t2 = e.sent + e.outward + e.server_ahead;
  const UnixNanos t3 = t2 + e.held;
  const UnixNanos t4 = e.sent + e.outward + e.held + e.backward;
  return MeasureNtpSample(NtpTimeFromUnixNanos(e.sent), NtpTimeFromUnixNanos(t2),
                          NtpTimeFromUnixNanos(t3), NtpTimeFromUnixNanos(t4));
}

TEST(MeasureNtpSampleTest, OffsetAndRoundTripOfRfc5905) {
  const UnixNanos boundary = At(2036, 2, 7, 6, 28, 16);
  const UnixNanos today = At(2026, 12, 14, 1, 2, 3, 456);
  const Exchange cases[] = {
      {"symmetric", today, 3250 * kMs, 40 * kMs, 0, 40 * kMs},
      {"symmetric, server holds it", today, 3250 * kMs, 40 * kMs, 15 * kMs, 40 * kMs},
      {"server behind", today, -125 * kMs, 19 * kMs, 1 * kMs, 19 * kMs},
      {"we send in era 0, the server answers in era 1", boundary - 30 * kMs, 100 * kMs, 25 * kMs,
       2 * kMs, 25 * kMs},
      {"our clock in era 1, the server's still in era 0", boundary + 10 * kMs, -5 * kSecond,
       30 * kMs, 0, 30 * kMs},
      {"whole exchange straddles the boundary", boundary - 20 * kMs, 0, 15 * kMs, 10 * kMs,
       15 * kMs},
      {"PC clock 26 years behind", At(2000, 1, 1, 0, 0, 0), 820454400 * kSecond, 8 * kMs, 0,
       8 * kMs},
      {"PC clock 30 years ahead across the boundary", At(2040, 1, 1, 0, 0, 0), -946684800 * kSecond,
       8 * kMs, 0, 8 * kMs},
  };
  for (const Exchange& c : cases) {
    const NtpSample sample = Measure(c);
    // Timestamps hold fractions of 2^-32 s; a few nanoseconds is exact.
    EXPECT_NEAR(static_cast<double>(sample.offset_ns), static_cast<double>(c.server_ahead), 4.0)
        << c.what;
    EXPECT_NEAR(static_cast<double>(sample.delay_ns), static_cast<double>(c.outward + c.backward),
                4.0)
        << c.what;
  }
}

TEST(MeasureNtpSampleTest, AsymmetricPathsMoveTheOffsetByHalfTheDifference) {
  // The way out takes 70 ms, the way back 10 ms: the exchange cannot tell,
  // and the offset is out by (70 - 10) / 2 ms, inside half the round trip.
  const Exchange e{"asymmetric", At(2030, 6, 1, 12, 0, 0), 3250 * kMs, 70 * kMs, 5 * kMs, 10 * kMs};
  const NtpSample sample = Measure(e);
  EXPECT_NEAR(static_cast<double>(sample.offset_ns), static_cast<double>(3280 * kMs), 4.0);
  EXPECT_NEAR(static_cast<double>(sample.delay_ns), static_cast<double>(80 * kMs), 4.0);
}

// `start` plus a duration, in units that NanosBetween turns back into exactly
// `ns` (the fraction rounded up to the next unit).
NtpTime Later(NtpTime start, std::int64_t ns) {
  const std::int64_t seconds = ns / kSecond;
  const std::int64_t rest = ns % kSecond;
  const std::uint64_t fraction = (static_cast<std::uint64_t>(rest) * (std::uint64_t{1} << 32) +
                                  static_cast<std::uint64_t>(kSecond) - 1) /
                                 static_cast<std::uint64_t>(kSecond);
  return start + (static_cast<std::uint64_t>(seconds) << 32) + fraction;
}

TEST(IsPossibleExchangeTest, TheServerNeitherAnswersBeforeItIsAskedNorHoldsLongerThanTheTrip) {
  constexpr std::int64_t kYear = 365 * 86400 * kSecond;
  const NtpTime today = NtpTimeFromUnixNanos(At(2026, 12, 14, 1, 2, 3, 456));
  const NtpTime boundary = NtpTimeFromUnixNanos(At(2036, 2, 7, 6, 28, 16));
  const struct {
    const char* what;
    NtpTime t1;             // our clock when the request left
    std::int64_t ahead;     // T2 - T1: the way out plus how far the server is ahead
    std::int64_t held;      // T3 - T2, below 0 when the server stamps its answer earlier
    std::int64_t our_trip;  // T4 - T1
    bool possible;
  } cases[] = {
      {"a normal reply", today, 3250 * kMs, 1 * kMs, 30 * kMs, true},
      {"sent the moment it arrived", today, 15 * kMs, 0, 30 * kMs, true},
      {"server years ahead, times in order", today, 5 * kYear, 2 * kMs, 30 * kMs, true},
      {"server behind", today, -125 * kMs, 1 * kMs, 40 * kMs, true},
      {"held as long as the whole trip", today, 15 * kMs, 30 * kMs, 30 * kMs, true},
      {"held a millisecond longer: rounding", today, 15 * kMs, 31 * kMs, 30 * kMs, true},
      {"held a millisecond and a nanosecond longer", today, 15 * kMs, 31 * kMs + 1, 30 * kMs,
       false},
      {"held a second longer", today, 15 * kMs, 1030 * kMs, 30 * kMs, false},
      {"sent ten years after it arrived", today, 15 * kMs, 10 * 365 * 86400 * kSecond, 30 * kMs,
       false},
      {"sent a nanosecond before it arrived", today, 15 * kMs, -1, 30 * kMs, false},
      {"sent a second before it arrived", today, 15 * kMs, -1000 * kMs, 1200 * kMs, false},
      {"our clock went back during the exchange", today, 15 * kMs, 0, -5 * kMs, false},
      {"across the era boundary", boundary - (std::uint64_t{1} << 31), 600 * kMs, 1 * kMs, 30 * kMs,
       true},
      {"across the era boundary, held too long", boundary - (std::uint64_t{1} << 31), 600 * kMs,
       40 * kMs, 30 * kMs, false},
  };
  for (const auto& c : cases) {
    const NtpTime t2 = c.ahead >= 0 ? Later(c.t1, c.ahead) : c.t1 - (Later(0, -c.ahead));
    const NtpTime t3 = c.held >= 0 ? Later(t2, c.held) : t2 - Later(0, -c.held);
    const NtpTime t4 = c.our_trip >= 0 ? Later(c.t1, c.our_trip) : c.t1 - Later(0, -c.our_trip);
    EXPECT_EQ(IsPossibleExchange(c.t1, t2, t3, t4), c.possible) << c.what;
  }
}

TEST(IsPossibleExchangeTest, RejectsTheReplyThatWouldMoveTheClockYears) {
  // T3 ten years after T2 on a 30 ms round trip: taken, half the gap would go
  // into the offset.
  const NtpTime t1 = NtpTimeFromUnixNanos(At(2026, 12, 14, 1, 2, 3, 456));
  const NtpTime t2 = Later(t1, 15 * kMs);
  const NtpTime t3 = Later(t2, 3652 * 86400 * kSecond);
  const NtpTime t4 = Later(t1, 30 * kMs);
  EXPECT_GT(MeasureNtpSample(t1, t2, t3, t4).offset_ns, 4 * 365 * 86400 * kSecond);
  EXPECT_FALSE(IsPossibleExchange(t1, t2, t3, t4));
}

TEST(NanosBetweenTest, SignedAcrossTheEraBoundary) {
  EXPECT_EQ(NanosBetween(Ntp(0, 0), Ntp(0xFFFFFFFF, 0)), kSecond);
  EXPECT_EQ(NanosBetween(Ntp(0xFFFFFFFF, 0), Ntp(0, 0)), -kSecond);
  EXPECT_EQ(NanosBetween(Ntp(5, 0x80000000), Ntp(5, 0)), 500 * kMs);
  EXPECT_EQ(NanosBetween(Ntp(5, 0), Ntp(5, 0x80000000)), -500 * kMs);
}

TEST(IsBelievableServerTimeTest, FromTheBuildToFiftyYearsOn) {
  const UnixNanos built = At(2026, 12, 13, 0, 0, 0);
  const struct {
    const char* what;
    UnixNanos instant;
    bool believed;
  } cases[] = {
      {"1968", At(1968, 6, 1, 0, 0, 0), false},
      {"2104", At(2104, 1, 1, 0, 0, 0), false},
      {"a second before the build", built - kSecond, false},
      {"a year before the build", At(2025, 12, 13, 0, 0, 0), false},
      {"the build", built, true},
      {"the day after", built + 86400 * kSecond, true},
      {"after the era boundary", At(2036, 2, 8, 0, 0, 0), true},
      {"49 years on", At(2075, 12, 13, 0, 0, 0), true},
      {"50 years and a day on", At(2076, 12, 14, 0, 0, 0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsBelievableServerTime(NtpTimeFromUnixNanos(c.instant), built), c.believed) << c.what;
  }
}

TEST(ProgramBuildTimeTest, IsADayStartBeforeNowAndAfterThisCodeWasWritten) {
  const UnixNanos built = ProgramBuildTime();
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  EXPECT_LT(built, now);
  EXPECT_GE(built, At(2026, 12, 12, 0, 0, 0));
  EXPECT_EQ(built % (86400 * kSecond), 0);
}

TEST(UtcRecordTest, RoundTripsWithMillisecondsAndRejectsNoDate) {
  const TimeRecord records[] = {
      MakeTimeRecord(1970, 1, 1, 0, 0, 0),         MakeTimeRecord(2024, 2, 29, 23, 59, 59, 999),
      MakeTimeRecord(2036, 2, 7, 6, 28, 16, 1),    MakeTimeRecord(1900, 3, 1, 12, 0, 0, 5),
      MakeTimeRecord(2100, 12, 31, 23, 59, 59, 0),
  };
  for (const TimeRecord& record : records) {
    const std::optional<UnixNanos> instant = UnixNanosOf(record);
    ASSERT_TRUE(instant.has_value()) << FormatTimeWithMillis(record);
    EXPECT_EQ(UtcRecordOf(*instant), record) << FormatTimeWithMillis(record);
  }
  EXPECT_EQ(UtcRecordOf(At(2024, 3, 5, 6, 7, 9, 45) + 999999),
            MakeTimeRecord(2024, 3, 5, 6, 7, 9, 45));
  EXPECT_EQ(UtcRecordOf(-1), MakeTimeRecord(1969, 12, 31, 23, 59, 59, 999));

  const TimeRecord no_dates[] = {
      TimeRecord{},
      MakeTimeRecord(2023, 2, 29, 0, 0, 0),
      MakeTimeRecord(2024, 13, 1, 0, 0, 0),
      MakeTimeRecord(2024, 1, 1, 24, 0, 0),
      MakeTimeRecord(2024, 1, 1, 0, 0, 0, 1000),
  };
  for (const TimeRecord& record : no_dates) {
    EXPECT_FALSE(UnixNanosOf(record).has_value()) << FormatTimeWithMillis(record);
  }
}

TEST(ClockSettingAtTest, OurClockPlusTheOffsetToTheNearestMillisecond) {
  const struct {
    const char* what;
    UnixNanos now;
    std::int64_t offset;
    TimeRecord expected;
  } cases[] = {
      {"ahead 3.25 s", At(2026, 12, 14, 0, 0, 0, 100), 3250 * kMs,
       MakeTimeRecord(2026, 12, 14, 0, 0, 3, 350)},
      {"rounds down below half", At(2026, 12, 14, 0, 0, 0, 100), 499999,
       MakeTimeRecord(2026, 12, 14, 0, 0, 0, 100)},
      {"rounds up from half", At(2026, 12, 14, 0, 0, 0, 100), 500000,
       MakeTimeRecord(2026, 12, 14, 0, 0, 0, 101)},
      {"back over the year", At(2027, 1, 1, 0, 0, 0, 200), -700 * kMs,
       MakeTimeRecord(2026, 12, 31, 23, 59, 59, 500)},
      {"eight hours ahead is still UTC", At(2026, 12, 14, 20, 0, 0), 8 * 3600 * kSecond,
       MakeTimeRecord(2026, 12, 15, 4, 0, 0)},
      {"into era 1", At(2036, 2, 7, 6, 28, 15, 900), 200 * kMs,
       MakeTimeRecord(2036, 2, 7, 6, 28, 16, 100)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClockSettingAt(c.now, c.offset), c.expected)
        << c.what << ": " << FormatTimeWithMillis(ClockSettingAt(c.now, c.offset));
  }
}

TEST(FormatNtpSampleTest, PcDeviationSignedToTheMillisecondAndRoundTripInMilliseconds) {
  const struct {
    NtpSample sample;
    const char* expected;
  } cases[] = {
      // Servers 0.125 s behind the PC: the PC is 0.125 s ahead.
      {{-125 * kMs, 38 * kMs}, "本机偏差 +0.125 秒  往返 38 毫秒"},
      {{3250 * kMs, 80 * kMs}, "本机偏差 -3.250 秒  往返 80 毫秒"},
      {{0, 0}, "本机偏差 +0.000 秒  往返 0 毫秒"},
      {{400000, 1499999}, "本机偏差 +0.000 秒  往返 1 毫秒"},
      {{500000, 1500000}, "本机偏差 -0.001 秒  往返 2 毫秒"},
      {{-12345678 * kMs, 1234 * kMs}, "本机偏差 +12345.678 秒  往返 1234 毫秒"},
      {{-7 * kMs, -2 * kMs}, "本机偏差 +0.007 秒  往返 0 毫秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNtpSample(c.sample), c.expected);
}

}  // namespace
}  // namespace vantrel
