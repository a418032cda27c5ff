#include <windows.h>
// After windows.h.
#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdint>
#include <vector>

#include "clock/system_zones.h"
#include "clock/date_time.h"
#include "clock/local_clock_win.h"

namespace vantrel {
namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

std::int64_t TicksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOf(std::int64_t ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  return time;
}

CivilTime CivilOf(const SYSTEMTIME& t) {
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The conversion chain of the platform, step by step.
bool PlatformToUnix(DateTime value, std::int64_t& seconds) {
  SYSTEMTIME civil;
  FILETIME local, utc;
  if (!VariantTimeToSystemTime(value, &civil) || !SystemTimeToFileTime(&civil, &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return false;
  }
  seconds = (TicksOf(utc) - kUnixEpochTicks) / kTicksPerSecond;
  return true;
}

bool PlatformFromUnix(std::int64_t seconds, DateTime& value) {
  const FILETIME utc = FileTimeOf(seconds * kTicksPerSecond + kUnixEpochTicks);
  FILETIME local;
  SYSTEMTIME civil;
  return FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &civil) &&
         SystemTimeToVariantTime(&civil, &value);
}

std::vector<DateTime> Samples() {
  std::vector<DateTime> samples = {-1.25,
                                   -1.75,
                                   -0.25,
                                   0.5,
                                   ParseDateTime("1601/1/2/0/0/0"),
                                   ParseDateTime("1970/1/1/0/0/0"),
                                   ParseDateTime("2000/2/29/23/59/59"),
                                   ParseDateTime("2024/5/1/20/0/0"),
                                   ParseDateTime("2038/1/19/3/14/8"),
                                   ParseDateTime("9999/12/30/12/0/0")};
  for (std::int64_t day = -109203; day <= 2958464; day += 7919) {
    samples.push_back(FromLinearSeconds(day * 86400 + (day * 7) % 86400));
  }
  return samples;
}

TEST(DateTimeWinTest, BreakdownMatchesTheVariantTimeFunctions) {
  for (const DateTime value : Samples()) {
    SYSTEMTIME platform;
    ASSERT_TRUE(VariantTimeToSystemTime(value, &platform)) << value;
    EXPECT_EQ(DateTimeToCivil(value), CivilOf(platform)) << value;
    DateTime back = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&platform, &back));
    EXPECT_EQ(SecondsBetween(back, value), 0.0) << value;
    EXPECT_FALSE(IsLater(back, value) || IsLater(value, back)) << value;
  }
}

TEST(DateTimeWinTest, UnixSecondsMatchThePlatformChain) {
  for (const DateTime value : Samples()) {
    std::int64_t expected = 0;
    if (!PlatformToUnix(value, expected)) continue;  // before 1601 in UTC
    EXPECT_EQ(ToUnixSeconds(value), expected) << FormatDateTime(value);
    DateTime platform = 0;
    ASSERT_TRUE(PlatformFromUnix(expected, platform)) << expected;
    EXPECT_EQ(DateTimeToCivil(FromUnixSeconds(expected)), DateTimeToCivil(platform)) << expected;
  }
}

TEST(DateTimeWinTest, OneBillionSeconds) {
  // The local wall-clock time of 2001-09-09 01:46:40 UTC.
  DateTime local = 0;
  ASSERT_TRUE(PlatformFromUnix(1000000000, local));
  EXPECT_EQ(ToUnixSeconds(local), 1000000000);
  EXPECT_EQ(DateTimeToCivil(FromUnixSeconds(1000000000)), DateTimeToCivil(local));
  EXPECT_EQ(ToUnixSeconds(FromUnixSeconds(0)), 0);
}

TEST(DateTimeWinTest, NowIsTheLocalClockWithoutMilliseconds) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const SYSTEMTIME before = LocalClockNow();
    const DateTime now = Now();
    const SYSTEMTIME after = LocalClockNow();
    if (CivilOf(before) != CivilOf(after)) continue;  // a second boundary passed
    EXPECT_EQ(DateTimeToCivil(now), CivilOf(before));
    EXPECT_EQ(SecondsBetween(now, DatePart(now)),
              before.wHour * 3600.0 + before.wMinute * 60.0 + before.wSecond);
    return;
  }
  FAIL() << "the clock never stood still for a moment";
}

// Milliseconds since 1601 of a broken-down time.
std::int64_t MsOf(const SYSTEMTIME& time) {
  FILETIME file{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
  return TicksOf(file) / 10000;
}

// GetLocalTime shows the time of the system clock's last step; the step in
// whole milliseconds, one more for the rounding of both readings.
std::int64_t ClockStepMs() {
  DWORD adjustment = 0, increment = 0;
  BOOL disabled = TRUE;
  if (!GetSystemTimeAdjustment(&adjustment, &increment, &disabled)) return 17;
  return (static_cast<std::int64_t>(increment) + 9999) / 10000 + 1;
}

// The local time is the system time plus the zone's offset in force now,
// daylight saving included, to the millisecond: the same as GetLocalTime
// shows for the same system time.
TEST(LocalClockTest, ConvertsTheSystemTimeAsGetLocalTimeDoes) {
  int compared = 0;
  for (int attempt = 0; attempt < 200 && compared < 20; ++attempt) {
    SYSTEMTIME utcBefore, local, utcAfter;
    GetSystemTime(&utcBefore);
    GetLocalTime(&local);
    GetSystemTime(&utcAfter);
    if (MsOf(utcBefore) != MsOf(utcAfter)) continue;  // the millisecond turned in between
    FILETIME utc;
    ASSERT_TRUE(SystemTimeToFileTime(&utcBefore, &utc));
    SYSTEMTIME converted{};
    ASSERT_TRUE(UtcToLocalClock(utc, converted));
    EXPECT_EQ(MsOf(converted), MsOf(local));
    EXPECT_EQ(converted.wDayOfWeek, local.wDayOfWeek);
    ++compared;
    Sleep(3);
  }
  EXPECT_GT(compared, 0) << "the system time never stood still for a millisecond";
}

// Read from the precise system clock, the local time is never behind what
// GetLocalTime shows and ahead of it by at most one step of the system clock.
TEST(LocalClockTest, IsGetLocalTimeWithinOneStepOfTheSystemClock) {
  const std::int64_t step = ClockStepMs();
  for (int sample = 0; sample < 40; ++sample) {
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    const SYSTEMTIME now = LocalClockNow();
    GetLocalTime(&after);
    SCOPED_TRACE(sample);
    EXPECT_GE(MsOf(now), MsOf(before) - 1);
    EXPECT_LE(MsOf(now), MsOf(after) + step);
    Sleep(7);
  }
}

// Every instant of this year converts as the zone's own rules for it say: through both changes
// of daylight saving, to the second on either side of each, and not with the offset in force now.
TEST(LocalClockTest, ConvertsEachInstantByTheZonesRulesForIt) {
  TIME_ZONE_INFORMATION zone{};
  ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
  SYSTEMTIME today;
  GetSystemTime(&today);
  SYSTEMTIME first{};
  first.wYear = today.wYear;
  first.wMonth = 1;
  first.wDay = 2;
  FILETIME start;
  ASSERT_TRUE(SystemTimeToFileTime(&first, &start));
  // Every 3 hours 7 minutes through the year, and each second around a change of the offset.
  std::vector<std::int64_t> instants;
  constexpr std::int64_t kStep = (3 * 3600 + 7 * 60) * kTicksPerSecond;
  for (std::int64_t t = TicksOf(start); t < TicksOf(start) + 362 * 86400 * kTicksPerSecond;
       t += kStep) {
    instants.push_back(t);
  }
  int changes = 0;
  const auto offsetAt = [](std::int64_t ticks) {
    const FILETIME utcFile = FileTimeOf(ticks);
    SYSTEMTIME utc, local;
    EXPECT_TRUE(FileTimeToSystemTime(&utcFile, &utc));
    EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    return MsOf(local) - ticks / 10000;
  };
  const size_t sampled = instants.size();
  for (size_t i = 1; i < sampled; ++i) {
    if (offsetAt(instants[i - 1]) == offsetAt(instants[i])) continue;
    ++changes;
    // Narrow the change down to the second.
    std::int64_t low = instants[i - 1], high = instants[i];
    while (high - low > kTicksPerSecond) {
      const std::int64_t half = (high - low) / 2 / kTicksPerSecond * kTicksPerSecond;
      const std::int64_t middle = low + (half > 0 ? half : kTicksPerSecond);
      (offsetAt(middle) == offsetAt(low) ? low : high) = middle;
    }
    for (std::int64_t around = -2; around <= 2; ++around) {
      instants.push_back(high + around * kTicksPerSecond);
      instants.push_back(high + around * kTicksPerSecond - 10000);  // a millisecond before
    }
  }
  for (const std::int64_t ticks : instants) {
    const FILETIME utcFile = FileTimeOf(ticks);
    SYSTEMTIME utc, expected, converted{};
    ASSERT_TRUE(FileTimeToSystemTime(&utcFile, &utc));
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &expected));
    ASSERT_TRUE(UtcToLocalClock(utcFile, converted));
    EXPECT_EQ(MsOf(converted), MsOf(expected))
        << utc.wYear << "-" << utc.wMonth << "-" << utc.wDay << " " << utc.wHour << ":"
        << utc.wMinute << ":" << utc.wSecond << "." << utc.wMilliseconds << " UTC";
  }
  // A zone with daylight saving changes twice a year (as this test's zones are chosen).
  EXPECT_EQ(changes, zone.DaylightDate.wMonth != 0 && zone.DaylightBias != 0 ? 2 : 0);
}

TEST(DateTimeWinTest, ZeroReadsAsNow) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const DateTime before = Now();
    const std::int64_t zero = ToUnixSeconds(0);
    const DateTime after = Now();
    if (before != after) continue;
    EXPECT_EQ(zero, ToUnixSeconds(before));
    return;
  }
  FAIL() << "the clock never stood still for a moment";
}

// Both directions apply the same offset, so adding seconds between them adds wall-clock seconds,
// also before 1601 where the platform has no file times.
TEST(DateTimeWinTest, SecondsAddedInUnixTimeAreWallClockSeconds) {
  const SystemZoneConversions zones;
  for (const char* text : {"100/1/1/20/0/0", "1600/12/31/23/0/0", "1899/12/29/6/0/0",
                           "2024/3/31/1/30/0", "2024/10/27/2/30/0", "9999/12/30/0/0/0"}) {
    const DateTime t = ParseDateTime(text);
    for (const std::int32_t n : {0, 1, -1, 3600, 86400, -86400, 5400, 1000000}) {
      EXPECT_EQ(zones.FromUnix(zones.ToUnix(t) + n), AddSeconds(t, n)) << text << " + " << n;
    }
    EXPECT_EQ(ToUnixSeconds(AddDays(t, 1)) - ToUnixSeconds(t), 86400) << text;
  }
}

TEST(DateTimeWinTest, FarOutOfRangeSecondsClamp) {
  EXPECT_EQ(DateTimeToCivil(FromUnixSeconds(INT64_MAX)), (CivilTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_EQ(DateTimeToCivil(FromUnixSeconds(INT64_MIN)), (CivilTime{100, 1, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace vantrel
