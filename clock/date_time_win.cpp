// Reading the clock and converting to and from Unix seconds through file times.
//
// The calendar arithmetic is the portable one of date_time.cpp, which matches
// VariantTimeToSystemTime / SystemTimeToFileTime on every date they accept and continues the
// same count before 1601, where file times end.

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "clock/date_time.h"
#include "clock/local_clock_win.h"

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

// Local time minus UTC in file-time ticks. LocalFileTimeToFileTime applies the offset in force
// now to any time it converts, so one conversion of a fixed time gives the offset it applies to
// every other.
std::int64_t LocalMinusUtcTicks() {
  constexpr std::int64_t kReference = kUnixEpochTicks + std::int64_t{946684800} * kTicksPerSecond;
  const FILETIME local = FileTimeOf(kReference);
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&local, &utc)) return 0;
  return kReference - TicksOf(utc);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}


}  // namespace


// GetLocalTime adds the bias the system keeps for the zone and daylight-saving
// state in force now; FileTimeToLocalFileTime adds that same bias.
// SystemTimeToTzSpecificLocalTime instead applies the zone's rules to the date
// it is given and does not follow the per-year (dynamic) rules that the
// system's bias does, so it can disagree with GetLocalTime.
bool UtcToLocalClock(const FILETIME& utc, SYSTEMTIME& local) {
  FILETIME localFile;
  return FileTimeToLocalFileTime(&utc, &localFile) && FileTimeToSystemTime(&localFile, &local);
}

SYSTEMTIME LocalClockNow() {
  SYSTEMTIME now;
  if (!HasPreciseSystemClock() || !UtcToLocalClock(SystemClockNow(), now)) GetLocalTime(&now);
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
