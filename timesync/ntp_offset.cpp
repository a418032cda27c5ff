/*
 * Turns the four 64-bit timestamps of an NTP exchange into a clock offset and round trip, and
 * converts between those timestamps, nanosecond instants and calendar fields. Timestamps are
 * subtracted modulo 2^64 first and scaled to nanoseconds afterwards, so an era rollover between
 * two of them does no harm. Calendar work goes through a day count from 1970 and floors its
 * divisions, which keeps instants before 1970 right. The functions hold no state and can be called
 * in any order.
 */
#include "timesync/ntp_offset.h"

namespace vantrel {
namespace {

// 1900-01-01 (where era 0 starts) to 1970-01-01, in seconds.
constexpr std::int64_t kNtpToUnixSeconds = 2208988800;
constexpr std::int64_t kSecondsPerDay = 86400;

// C++ division truncates toward zero, so a negative quotient with a remainder is lowered by one:
// -1 second falls on day -1, not day 0.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// a / b rounded to the nearest integer, halves away from zero; b > 0.
constexpr std::int64_t RoundDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day last, so month offsets need no leap
  // test. 2000-03-01 starts an era: 5 * 146097 - 719468 = 11017.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

constexpr Civil CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t day_of_era = days - era * 146097;
  // The corrections keep leap days inside their year: the last day of an era, 146096, gives 145999
  // / 365 = 399, where plain division would give 400.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The month must be 1 to 12, since it indexes the table.
constexpr int DaysInMonth(std::int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Nanoseconds of a non-negative NTP duration (up to 2^64 units of 2^-32 s).
constexpr std::int64_t NanosOfUnsigned(std::uint64_t units) {
  // Scaling seconds and fraction separately stays within 64 bits; units * 10^9 in one product
  // would overflow.
  const auto seconds = static_cast<std::int64_t>(units >> 32);
  const std::uint64_t fraction = units & 0xFFFFFFFFu;
  return seconds * kNanosPerSecond +
         static_cast<std::int64_t>((fraction * static_cast<std::uint64_t>(kNanosPerSecond)) >> 32);
}

// The compiler's date, "Mmm dd yyyy", as days since 1970-01-01.
constexpr std::int64_t CompileDay(const char* date) {
  constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = 1;
  for (int i = 0; i < 12; ++i) {
    if (kMonths[i * 3] == date[0] && kMonths[i * 3 + 1] == date[1] &&
        kMonths[i * 3 + 2] == date[2]) {
      month = i + 1;
    }
  }
  // __DATE__ pads days below 10 with a space, which counts as a zero tens digit.
  const int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
  const int year =
      (date[7] - '0') * 1000 + (date[8] - '0') * 100 + (date[9] - '0') * 10 + (date[10] - '0');
  return DaysFromCivil(year, month, day);
}

}  // namespace

NtpTime NtpTimeOf(const NtpTimestamp& octets) {
  NtpTime time = 0;
  for (std::uint8_t octet : octets) time = (time << 8) | octet;
  return time;
}

NtpTimestamp OctetsOf(NtpTime time) {
  NtpTimestamp octets{};
  for (int i = 7; i >= 0; --i) {
    octets[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(time & 0xFF);
    time >>= 8;
  }
  return octets;
}

NtpTime NtpTimeFromUnixNanos(UnixNanos instant) {
  const std::int64_t seconds = FloorDiv(instant, kNanosPerSecond);
  // Flooring keeps this in 0 to 999999999 even before 1970: -1 ns is second -1 plus 999999999 ns.
  // The shift by 32 below therefore fits.
  const auto nanos = static_cast<std::uint64_t>(instant - seconds * kNanosPerSecond);
  // The low 32 bits of the count since 1900 are the count within the era.
  const auto era_seconds = static_cast<std::uint32_t>(seconds + kNtpToUnixSeconds);
  const std::uint64_t fraction = (nanos << 32) / static_cast<std::uint64_t>(kNanosPerSecond);
  return (std::uint64_t{era_seconds} << 32) | fraction;
}

// The unsigned difference is the distance forward from the pivot, so a timestamp just before the
// pivot comes out about 136 years after it.
UnixNanos UnixNanosFromNtpTime(NtpTime time, UnixNanos pivot) {
  return pivot + NanosOfUnsigned(time - NtpTimeFromUnixNanos(pivot));
}

std::int64_t NanosBetween(NtpTime a, NtpTime b) {
  const std::uint64_t forward = a - b;
  if ((forward >> 63) == 0) return NanosOfUnsigned(forward);
  return -NanosOfUnsigned(b - a);
}

// With a server 100 ms ahead, 20 ms each way and 5 ms held, the times 0, 120, 125, 45 ms give (120
// + 80) / 2 = 100 offset and 45 - 5 = 40 delay.
NtpSample MeasureNtpSample(NtpTime t1, NtpTime t2, NtpTime t3, NtpTime t4) {
  const std::int64_t there = NanosBetween(t2, t1);
  const std::int64_t back = NanosBetween(t3, t4);
  // Each half on its own: the sum of two differences near 68 years would not
  // fit.
  const std::int64_t offset = there / 2 + back / 2 + (there % 2 + back % 2) / 2;
  return {offset, NanosBetween(t4, t1) - NanosBetween(t3, t2)};
}

bool IsPossibleExchange(NtpTime t1, NtpTime t2, NtpTime t3, NtpTime t4) {
  // Tested separately because a negative hold time would lengthen the computed delay and pass the
  // check below.
  if (NanosBetween(t3, t2) < 0) return false;
  return MeasureNtpSample(t1, t2, t3, t4).delay_ns >= -kRoundTripRoundingNs;
}

UnixNanos ProgramBuildTime() {
  static constexpr std::int64_t kDay = CompileDay(__DATE__) - 1;
  return kDay * kSecondsPerDay * kNanosPerSecond;
}

bool IsBelievableServerTime(NtpTime time, UnixNanos built) {
  // 50 years of 365.25 days: the leap days of any 50 years, give or take one.
  constexpr std::int64_t kSpan = std::int64_t{kBelievableYears} * 36525 / 100 * kSecondsPerDay;
  // With the build time as pivot, a time shortly before it lands far beyond the 50 years, so one
  // upper bound covers both ends.
  const UnixNanos instant = UnixNanosFromNtpTime(time, built);
  return instant - built < kSpan * kNanosPerSecond;
}

TimeRecord UtcRecordOf(UnixNanos instant) {
  const std::int64_t seconds = FloorDiv(instant, kNanosPerSecond);
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const std::int64_t of_day = seconds - days * kSecondsPerDay;
  const Civil date = CivilFromDays(days);
  return MakeTimeRecord(static_cast<int>(date.year), date.month, date.day,
                        static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                        static_cast<int>(of_day % 60),
                        static_cast<int>((instant - seconds * kNanosPerSecond) / kNanosPerMilli));
}

std::optional<UnixNanos> UnixNanosOf(const TimeRecord& utc) {
  // The year range keeps the result within 64 bits, and the month is checked before DaysInMonth
  // uses it. A leap second, 60, is refused.
  if (utc.year < 1678 || utc.year > 2261 || utc.month < 1 || utc.month > 12 || utc.day < 1 ||
      utc.day > DaysInMonth(utc.year, utc.month) || utc.hour > 23 || utc.minute > 59 ||
      utc.second > 59 || utc.milliseconds > 999) {
    return std::nullopt;
  }
  const std::int64_t seconds = DaysFromCivil(utc.year, utc.month, utc.day) * kSecondsPerDay +
                               utc.hour * 3600 + utc.minute * 60 + utc.second;
  return seconds * kNanosPerSecond + std::int64_t{utc.milliseconds} * kNanosPerMilli;
}

TimeRecord ClockSettingAt(UnixNanos now, std::int64_t offset_ns) {
  // Rounding comes before the split into fields so that it can carry: 1.9996 s becomes 2 s and 0
  // ms.
  return UtcRecordOf(RoundDiv(now + offset_ns, kNanosPerMilli) * kNanosPerMilli);
}

std::string FormatNtpSample(const NtpSample& sample) {
  // The operator reads how far this PC's clock is off: ahead of the servers
  // is +, behind is -. That is the opposite of the offset, which is what must
  // be added to the PC clock.
  const std::int64_t deviation_ms = RoundDiv(-sample.offset_ns, kNanosPerMilli);
  // The sign is printed separately because -125 / 1000 is 0 and would lose it.
  const std::int64_t magnitude = deviation_ms < 0 ? -deviation_ms : deviation_ms;
  std::string millis = std::to_string(magnitude % 1000);
  // Zero padding makes 5 ms read .005 rather than .5.
  millis.insert(0, 3 - millis.size(), '0');
  // IsPossibleExchange admits a delay down to -1 ms, which is shown as 0.
  const std::int64_t delay_ms = RoundDiv(sample.delay_ns < 0 ? 0 : sample.delay_ns, kNanosPerMilli);
  return std::string("本机偏差 ") + (deviation_ms < 0 ? "-" : "+") +
         std::to_string(magnitude / 1000) + "." + millis + " 秒  往返 " + std::to_string(delay_ms) +
         " 毫秒";
}

}  // namespace vantrel
