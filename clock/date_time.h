#pragma once
// Date-time values: days since 1899-12-30 00:00:00 local wall-clock time, the
// fraction being the time of day (the same value as an OLE automation DATE).
// Before 1899-12-30 the integer part counts backwards while the fraction
// still counts the time of day forwards: -1.25 is 1899-12-29 06:00.
// Every value the program handles lies on a whole second.
//
// Everything here is portable; reading the clock and the zone conversions
// live in date_time_win.cpp.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

using DateTime = double;

// Broken-down calendar time, the fields of a SYSTEMTIME without weekday and
// milliseconds.
struct CivilTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Smallest and largest values that take part in ordering: 0100-01-01 and
// 9999-12-31.
inline constexpr DateTime kMinDateTime = -657434.0;
inline constexpr DateTime kMaxDateTime = 2958465.0;

// Composes a value from calendar fields; false (and `out` untouched) when the
// fields name no date between 0100-01-01 and 9999-12-31 23:59:59.
bool CivilToDateTime(const CivilTime& civil, DateTime& out);
// Breaks a value down to the nearest whole second.
CivilTime DateTimeToCivil(DateTime value);

// Whole seconds since 1899-12-30 00:00:00 on the wall clock, counting forwards on both sides of
// it (-1.25, 1899-12-29 06:00, is -64800), rounded to the nearest second. Both directions clamp
// into 0100-01-01 00:00:00 .. 9999-12-31 23:59:59; NaN reads as 0.
std::int64_t ToLinearSeconds(DateTime value);
DateTime FromLinearSeconds(std::int64_t seconds);

// Reads the slash form 2024/5/1/8/30/0, the character form
// 2024年5月1日8时30分0秒 and the dash form 2024-5-1 8:30:0 (leading zeros
// allowed). Text it cannot read, the empty text included, gives 0.
DateTime ParseDateTime(std::string_view text);
// Character form; the time is left out when it is 00:00:00.
std::string FormatDateTime(DateTime value);
// Slash form without zero padding: 2024/5/1/8/30/0.
std::string FormatSlashForm(DateTime value);

int Year(DateTime value);
int Month(DateTime value);
int Day(DateTime value);
int Hour(DateTime value);
int Minute(DateTime value);
int Second(DateTime value);

DateTime DatePart(DateTime value);
DateTime AddDays(DateTime value, std::int32_t days);
DateTime AddHours(DateTime value, std::int32_t hours);
DateTime AddSeconds(DateTime value, std::int32_t seconds);
// a minus b in seconds, a whole number for whole-second values.
double SecondsBetween(DateTime a, DateTime b);
// a strictly later than b.
bool IsLater(DateTime a, DateTime b);

// A text of exactly one character gets a "0" in front; any other text is
// returned unchanged.
std::string PadTwo(std::string_view text);

// Reading the clock and converting through the platform's file times, with the
// zone offset in force now, as the zone's rules give it for this instant
// (date_time_win.cpp).
DateTime Now();
std::int64_t ToUnixSeconds(DateTime value);
DateTime FromUnixSeconds(std::int64_t seconds);

}  // namespace vantrel
