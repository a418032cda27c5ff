// Reading the clock and converting to and from Unix seconds through file times.
//
// The calendar arithmetic is the portable one of date_time.cpp, which matches
// VariantTimeToSystemTime / SystemTimeToFileTime on every date they accept and continues the
// same count before 1601, where file times end.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "clock/date_time.h"
#include "clock/local_clock_win.h"
#include "clock/zone_rules.h"
#include "ui/debug_report.h"

namespace vantrel {
namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
// 1970-01-01 00:00:00 as a file time.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
// 1601-01-01 00:00:00, where file times start, in seconds from 1899-12-30 00:00:00.
constexpr std::int64_t kFileTimeOriginSeconds =
    std::int64_t{25569} * 86400 - kUnixEpochTicks / kTicksPerSecond;

std::int64_t TicksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOf(std::int64_t ticks) {
  const auto bits = static_cast<std::uint64_t>(ticks);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(bits & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(bits >> 32);
  return time;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Milliseconds since 1601 to milliseconds on the linear scale of date_time.h.
constexpr std::int64_t kFileTimeOriginMs = kFileTimeOriginSeconds * 1000;

ZoneChange ChangeOf(const SYSTEMTIME& t) {
  return ZoneChange{t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                    t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
}

ZoneRules RulesOf(const TIME_ZONE_INFORMATION& zone) {
  return ZoneRules{static_cast<int>(zone.Bias), static_cast<int>(zone.StandardBias),
                   static_cast<int>(zone.DaylightBias), ChangeOf(zone.StandardDate),
                   ChangeOf(zone.DaylightDate)};
}

// The zone's rules for the year before `year`, that year and the next. The rules the system
// applies now stand for `year`; the years around it have their own where the zone's rules change
// from year to year. Empty when the system gives none.
ZoneYears ReadZoneYearsAround(int year) {
  ZoneYears years;
  TIME_ZONE_INFORMATION current{};
  if (GetTimeZoneInformation(&current) == TIME_ZONE_ID_INVALID) {
    ui::ReportFailedCall(L"GetTimeZoneInformation");
    return years;
  }
  DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
  const bool perYear = GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID &&
                       !dynamic.DynamicDaylightTimeDisabled;
  years.firstYear = year - 1;
  for (int y = year - 1; y <= year + 1; ++y) {
    TIME_ZONE_INFORMATION forYear{};
    const bool own = y != year && y > 0 && y < 30000 && perYear &&
                     GetTimeZoneInformationForYear(static_cast<USHORT>(y), &dynamic, &forYear);
    years.rules.push_back(RulesOf(own ? forYear : current));
  }
  return years;
}

// The zone's rules, read once and kept, so that a reading of the clock costs no call into the
// system beyond the clock itself. Read again when the zone or the clock is changed and when the
// year moves on (RefreshLocalZone); the reading that first finds a new year still has its rules.
class LocalZone {
 public:
  // Local time minus UTC in minutes at `utcMs` (linear milliseconds); false before the rules could
  // be read.
  bool Offset(std::int64_t utcMs, std::int32_t& minutes) {
    if (!read_.load(std::memory_order_acquire)) Refresh(utcMs);
    AcquireSRWLockShared(&lock_);
    const bool known = !years_.rules.empty();
    if (known) {
      minutes = LocalMinusUtcMinutes(utcMs, years_);
      if (LocalYear(utcMs, years_) != centreYear_) due_.store(true, std::memory_order_relaxed);
    }
    ReleaseSRWLockShared(&lock_);
    return known;
  }

  void Refresh(std::int64_t utcMs) {
    // Read outside the lock: readers meanwhile go on with the rules they have.
    const int year = LocalYear(utcMs, ZoneYears{});
    ZoneYears years = ReadZoneYearsAround(year);
    const int centre = years.rules.empty() ? year : LocalYear(utcMs, years);
    if (centre != year && !years.rules.empty()) years = ReadZoneYearsAround(centre);
    AcquireSRWLockExclusive(&lock_);
    years_ = std::move(years);
    centreYear_ = centre;
    ReleaseSRWLockExclusive(&lock_);
    due_.store(false, std::memory_order_relaxed);
    read_.store(true, std::memory_order_release);
  }

  bool RefreshDue() const { return due_.load(std::memory_order_relaxed); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  ZoneYears years_;
  int centreYear_ = 0;
  std::atomic<bool> read_{false};
  std::atomic<bool> due_{false};
};

LocalZone& Zone() {
  // Never destroyed: a reading may come late in the program's end.
  static LocalZone* const zone = new LocalZone;
  return *zone;
}

std::int64_t LinearMsOf(const FILETIME& time) {
  return FloorDiv(TicksOf(time), 10000) + kFileTimeOriginMs;
}

// Local time minus UTC in file-time ticks now, by the zone's rules; by the system's own bias
// where the rules cannot be read.
std::int64_t LocalMinusUtcTicks() {
  std::int32_t minutes = 0;
  if (Zone().Offset(LinearMsOf(SystemClockNow()), minutes)) {
    return std::int64_t{minutes} * 60 * kTicksPerSecond;
  }
  constexpr std::int64_t kReference = kUnixEpochTicks + std::int64_t{946684800} * kTicksPerSecond;
  const FILETIME local = FileTimeOf(kReference);
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&local, &utc)) return 0;
  return kReference - TicksOf(utc);
}

}  // namespace

ZoneYears ReadSystemZoneYears(int year) { return ReadZoneYearsAround(year); }

void RefreshLocalZone() { Zone().Refresh(LinearMsOf(SystemClockNow())); }

bool LocalZoneRefreshDue() { return Zone().RefreshDue(); }

// The offset is the zone's at the instant converted, by its rules, rather than the bias the
// system keeps for the present: the system changes that bias a little after the change itself,
// and a reading in between would show the old hour.
bool UtcToLocalClock(const FILETIME& utc, SYSTEMTIME& local) {
  std::int32_t minutes = 0;
  FILETIME localFile;
  if (Zone().Offset(LinearMsOf(utc), minutes)) {
    localFile = FileTimeOf(TicksOf(utc) + std::int64_t{minutes} * 60 * kTicksPerSecond);
  } else if (!FileTimeToLocalFileTime(&utc, &localFile)) {
    return false;
  }
  return FileTimeToSystemTime(&localFile, &local);
}

SYSTEMTIME LocalClockNow() {
  SYSTEMTIME now;
  if (!UtcToLocalClock(SystemClockNow(), now)) GetLocalTime(&now);
  return now;
}

DateTime Now() {
  const SYSTEMTIME now = LocalClockNow();
  const CivilTime civil{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  DateTime value = 0;
  CivilToDateTime(civil, value);
  return value;
}

// DateTime 0 stands for the current time.
std::int64_t ToUnixSeconds(DateTime value) {
  const DateTime local = value == 0 ? Now() : value;
  const std::int64_t local_ticks =
      (ToLinearSeconds(local) - kFileTimeOriginSeconds) * kTicksPerSecond;
  return (local_ticks - LocalMinusUtcTicks() - kUnixEpochTicks) / kTicksPerSecond;
}

DateTime FromUnixSeconds(std::int64_t seconds) {
  // About 15 800 years: far enough beyond 0100..9999 to clamp there, near enough not to overflow
  // in ticks.
  constexpr std::int64_t kLimit = 500000000000;
  seconds = std::clamp(seconds, -kLimit, kLimit);
  const std::int64_t local_ticks =
      seconds * kTicksPerSecond + kUnixEpochTicks + LocalMinusUtcTicks();
  return FromLinearSeconds(FloorDiv(local_ticks, kTicksPerSecond) + kFileTimeOriginSeconds);
}

}  // namespace vantrel
