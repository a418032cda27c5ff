#pragma once
// The clock offset and round-trip delay of one NTP exchange (RFC 5905,
// section 8), and the UTC instants they are measured and applied on.
//
// An exchange has four timestamps: T1 our clock when the request left, T2 the
// server's clock when it arrived, T3 the server's clock when the reply left,
// T4 our clock when the reply arrived. Then
//   offset = ((T2 - T1) + (T3 - T4)) / 2   what to add to our clock
//   delay  = (T4 - T1) - (T3 - T2)         the time spent on the network
// Timestamps carry only 32 bits of seconds (136 years, an era), so the
// differences are taken modulo 2^64 and read as signed: right for any two
// times less than 68 years apart, also across an era boundary (2036-02-07).
//
// Portable: the caller reads the clock.

#include <cstdint>
#include <optional>
#include <string>

#include "timesync/ntp_packet.h"

namespace vantrel {

// An NTP timestamp as one number: seconds of the era in the high 32 bits,
// fraction of a second (units of 2^-32 s) in the low 32.
using NtpTime = std::uint64_t;

NtpTime NtpTimeOf(const NtpTimestamp& octets);
NtpTimestamp OctetsOf(NtpTime time);

// A UTC instant in nanoseconds since 1970-01-01 00:00:00 UTC (1677 to 2262).
using UnixNanos = std::int64_t;

inline constexpr std::int64_t kNanosPerMilli = 1000000;
inline constexpr std::int64_t kNanosPerSecond = 1000000000;

// The NTP timestamp of an instant, in whichever era holds it; the fraction is
// truncated.
NtpTime NtpTimeFromUnixNanos(UnixNanos instant);
// The instant of `time` that lies in the 136 years starting at `pivot`.
UnixNanos UnixNanosFromNtpTime(NtpTime time, UnixNanos pivot);
// a - b in nanoseconds, for timestamps less than 68 years apart.
std::int64_t NanosBetween(NtpTime a, NtpTime b);

struct NtpSample {
  std::int64_t offset_ns = 0;  // the server's clock minus ours
  std::int64_t delay_ns = 0;   // round trip, the server's time between T2 and T3 left out
  friend bool operator==(const NtpSample&, const NtpSample&) = default;
};

NtpSample MeasureNtpSample(NtpTime t1, NtpTime t2, NtpTime t3, NtpTime t4);

// The four times of a real exchange: the server sent its reply no earlier
// than it received the request (T3 >= T2), and held it no longer than the
// whole exchange took on our side (T3 - T2 <= T4 - T1), so the round trip is
// not negative, give or take kRoundTripRoundingNs for the rounding of the
// timestamps. A reply that fails this comes from a server whose clock jumped
// or that stamps nonsense, and half its gap would go into the offset: it
// counts as no answer.
inline constexpr std::int64_t kRoundTripRoundingNs = kNanosPerMilli;
bool IsPossibleExchange(NtpTime t1, NtpTime t2, NtpTime t3, NtpTime t4);

// Replies whose receive and transmit times lie outside
// [ProgramBuildTime(), ProgramBuildTime() + 50 years) are not believed: the
// server's clock is broken, or the reply is forged.
inline constexpr int kBelievableYears = 50;
// The start of the day before the one this program was compiled on (the
// compiler's date is local; a day's margin covers every zone).
UnixNanos ProgramBuildTime();
bool IsBelievableServerTime(NtpTime time, UnixNanos built = ProgramBuildTime());

// The UTC fields of an instant, milliseconds truncated; day of week 0.
TimeRecord UtcRecordOf(UnixNanos instant);
// The instant of a UTC record with its milliseconds; nothing for a record that
// names no date between 1678 and 2261.
std::optional<UnixNanos> UnixNanosOf(const TimeRecord& utc);

// What the PC clock is set to at `now` (our UTC clock) for a measured
// `offset_ns`: now + offset, rounded to the millisecond a SYSTEMTIME holds.
TimeRecord ClockSettingAt(UnixNanos now, std::int64_t offset_ns);

// The time page's line under the Beijing time: "本机偏差 +0.125 秒  往返 38 毫秒"
// (how far the PC clock is off, + when it is ahead of the servers, in seconds
// to the millisecond; the round trip in whole milliseconds, rounded).
std::string FormatNtpSample(const NtpSample& sample);
// When no server answered.
inline constexpr char kNoAnswerText[] = "无应答";

}  // namespace vantrel
