#include "clock/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;

constexpr bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 0001-01-01 to the first of January of `year` (year >= 1).
constexpr std::int64_t DaysBeforeYear(int year) {
  const std::int64_t y = year - 1;
  return 365 * y + y / 4 - y / 100 + y / 400;
}

// Days from 0001-01-01 to a valid date.
constexpr std::int64_t Ordinal(int year, int month, int day) {
  std::int64_t days = DaysBeforeYear(year) + day - 1;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days;
}

constexpr std::int64_t kOrdinalOfDayZero = Ordinal(1899, 12, 30);
constexpr std::int64_t kFirstDay = Ordinal(kFirstYear, 1, 1) - kOrdinalOfDayZero;
constexpr std::int64_t kLastDay = Ordinal(kLastYear, 12, 31) - kOrdinalOfDayZero;
static_assert(kFirstDay == -657434 && kLastDay == 2958465);
constexpr std::int64_t kFirstSecond = kFirstDay * kSecondsPerDay;
constexpr std::int64_t kLastSecond = kLastDay * kSecondsPerDay + kSecondsPerDay - 1;

struct CivilDate {
  int year, month, day;
};

// The date of a day number (0 = 1899-12-30) within the range.
CivilDate DateOfDay(std::int64_t day_number) {
  // Days from 0001-01-01, split into 400-, 100-, 4- and 1-year spans. The last century of 400
  // years and the last year of four are a day longer than the others, hence the caps at 3.
  std::int64_t days = day_number + kOrdinalOfDayZero;
  const std::int64_t cycles400 = days / 146097;
  days %= 146097;
  const std::int64_t cycles100 = std::min<std::int64_t>(days / 36524, 3);
  days -= cycles100 * 36524;
  const std::int64_t cycles4 = days / 1461;
  days %= 1461;
  const std::int64_t years = std::min<std::int64_t>(days / 365, 3);
  days -= years * 365;
  CivilDate date;
  date.year = static_cast<int>(400 * cycles400 + 100 * cycles100 + 4 * cycles4 + years + 1);
  date.month = 1;
  while (days >= DaysInMonth(date.year, date.month)) days -= DaysInMonth(date.year, date.month++);
  date.day = static_cast<int>(days) + 1;
  return date;
}

// Day number (0 = 1899-12-30) of a calendar date, or nothing when the date does not exist.
std::optional<std::int64_t> DayNumber(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return Ordinal(year, month, day) - kOrdinalOfDayZero;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Reads the fields of one text form from left to right.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}

  // One or more decimal digits; leading zeros are fine.
  bool Number(int& out) {
    std::size_t digits = 0;
    int value = 0;
    while (digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9') {
      // No field is valid beyond 9999; stop growing well before int overflows.
      if (value < 1000000) value = value * 10 + (rest_[digits] - '0');
      ++digits;
    }
    if (digits == 0) return false;
    rest_.remove_prefix(digits);
    out = value;
    return true;
  }

  bool Literal(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Fields separated by the given texts: separators[i] follows field i. Succeeds only when the whole
// text is consumed.
bool ReadFields(std::string_view text, const std::string_view (&separators)[6], int fields,
                CivilTime& civil) {
  int* const targets[6] = {&civil.year, &civil.month,  &civil.day,
                           &civil.hour, &civil.minute, &civil.second};
  FieldReader reader(text);
  for (int i = 0; i < fields; ++i) {
    if (!reader.Number(*targets[i]) || !reader.Literal(separators[i])) return false;
  }
  return reader.AtEnd();
}

std::optional<CivilTime> ReadAnyForm(std::string_view text) {
  static constexpr std::string_view kSlash[6] = {"/", "/", "/", "/", "/", ""};
  static constexpr std::string_view kCharacters[6] = {"年", "月", "日", "时", "分", "秒"};
  static constexpr std::string_view kDash[6] = {"-", "-", " ", ":", ":", ""};
  CivilTime civil;
  if (ReadFields(text, kSlash, 6, civil)) return civil;
  if (ReadFields(text, kDash, 6, civil)) return civil;
  if (ReadFields(text, kCharacters, 6, civil)) return civil;
  // The character form without its time, as FormatDateTime writes midnight.
  civil = CivilTime{};  // 00:00:00
  if (ReadFields(text, kCharacters, 3, civil)) return civil;
  return std::nullopt;
}

}  // namespace

// Values beyond 0100-01-01 .. 9999-12-31 23:59:59, whether given or produced by arithmetic, are
// clamped to the nearer end of that range rather than wrapped or left to undefined conversions.
std::int64_t ToLinearSeconds(DateTime value) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  if (whole < static_cast<double>(kFirstDay)) return kFirstSecond;
  if (whole > static_cast<double>(kLastDay)) return kLastSecond;
  // Below zero the whole part counts days backwards while the fraction still counts the time of
  // day forwards.
  const double fraction = std::fabs(value - whole);
  const std::int64_t seconds = static_cast<std::int64_t>(whole) * kSecondsPerDay +
                               std::llround(fraction * static_cast<double>(kSecondsPerDay));
  return std::clamp(seconds, kFirstSecond, kLastSecond);
}

DateTime FromLinearSeconds(std::int64_t seconds) {
  seconds = std::clamp(seconds, kFirstSecond, kLastSecond);
  const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
  const double fraction =
      static_cast<double>(seconds - day * kSecondsPerDay) / static_cast<double>(kSecondsPerDay);
  const double whole = static_cast<double>(day);
  return day >= 0 ? whole + fraction : whole - fraction;
}

bool CivilToDateTime(const CivilTime& civil, DateTime& out) {
  if (civil.year < kFirstYear || civil.year > kLastYear) return false;
  if (civil.hour < 0 || civil.hour > 23 || civil.minute < 0 || civil.minute > 59 ||
      civil.second < 0 || civil.second > 59) {
    return false;
  }
  const std::optional<std::int64_t> day = DayNumber(civil.year, civil.month, civil.day);
  if (!day) return false;
  out = FromLinearSeconds(*day * kSecondsPerDay + civil.hour * 3600 + civil.minute * 60 +
                          civil.second);
  return true;
}

CivilTime DateTimeToCivil(DateTime value) {
  const std::int64_t seconds = ToLinearSeconds(value);
  const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
  const int time_of_day = static_cast<int>(seconds - day * kSecondsPerDay);
  const CivilDate date = DateOfDay(day);
  return {date.year,       date.month, date.day, time_of_day / 3600, time_of_day / 60 % 60,
          time_of_day % 60};
}

// Text that none of the forms matches, or that names no date in range, gives the empty value 0.
DateTime ParseDateTime(std::string_view text) {
  const std::optional<CivilTime> civil = ReadAnyForm(text);
  DateTime value = 0;
  if (civil && CivilToDateTime(*civil, value)) return value;
  return 0;
}

std::string FormatDateTime(DateTime value) {
  const CivilTime c = DateTimeToCivil(value);
  std::string text =
      std::to_string(c.year) + "年" + std::to_string(c.month) + "月" + std::to_string(c.day) + "日";
  if (c.hour != 0 || c.minute != 0 || c.second != 0) {
    text += std::to_string(c.hour) + "时" + std::to_string(c.minute) + "分" +
            std::to_string(c.second) + "秒";
  }
  return text;
}

std::string FormatSlashForm(DateTime value) {
  const CivilTime c = DateTimeToCivil(value);
  return std::to_string(c.year) + "/" + std::to_string(c.month) + "/" + std::to_string(c.day) +
         "/" + std::to_string(c.hour) + "/" + std::to_string(c.minute) + "/" +
         std::to_string(c.second);
}

int Year(DateTime value) { return DateTimeToCivil(value).year; }
int Month(DateTime value) { return DateTimeToCivil(value).month; }
int Day(DateTime value) { return DateTimeToCivil(value).day; }
int Hour(DateTime value) { return DateTimeToCivil(value).hour; }
int Minute(DateTime value) { return DateTimeToCivil(value).minute; }
int Second(DateTime value) { return DateTimeToCivil(value).second; }

DateTime DatePart(DateTime value) {
  return FromLinearSeconds(FloorDiv(ToLinearSeconds(value), kSecondsPerDay) * kSecondsPerDay);
}

DateTime AddDays(DateTime value, std::int32_t days) {
  return FromLinearSeconds(ToLinearSeconds(value) + std::int64_t{days} * kSecondsPerDay);
}

DateTime AddHours(DateTime value, std::int32_t hours) {
  return FromLinearSeconds(ToLinearSeconds(value) + std::int64_t{hours} * 3600);
}

DateTime AddSeconds(DateTime value, std::int32_t seconds) {
  return FromLinearSeconds(ToLinearSeconds(value) + seconds);
}

double SecondsBetween(DateTime a, DateTime b) {
  return static_cast<double>(ToLinearSeconds(a) - ToLinearSeconds(b));
}

// Both operands are clamped to 0100-01-01 .. 9999-12-31 00:00 first. The comparison is then made
// on whole seconds: the same second reached by two conversion paths (the clock, a parsed text) may
// differ in its last bit, and must still not count as later.
bool IsLater(DateTime a, DateTime b) {
  const auto clamped = [](DateTime v) { return std::clamp(v, kMinDateTime, kMaxDateTime); };
  return ToLinearSeconds(clamped(a)) > ToLinearSeconds(clamped(b));
}

// A GBK double-byte character (lead byte 0x81..0xFE, trail byte 0x40..0xFE but not 0x7F) is one
// character.
std::string PadTwo(std::string_view text) {
  bool one_character = text.size() == 1;
  if (text.size() == 2) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto trail = static_cast<unsigned char>(text[1]);
    one_character = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
  }
  if (one_character) return "0" + std::string(text);
  return std::string(text);
}

}  // namespace vantrel
