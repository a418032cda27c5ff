#include "clock/zone_rules.h"

#include <cstdint>

#include "clock/date_time.h"

namespace vantrel {
namespace {

constexpr std::int64_t kMsPerMinute = 60000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int YearOf(std::int64_t ms) { return DateTimeToCivil(FromLinearSeconds(FloorDiv(ms, 1000))).year; }

// Days since 1899-12-30 of a date; false when it names none.
bool DayNumber(int year, int month, int day, std::int64_t& days) {
  DateTime value = 0;
  if (!CivilToDateTime(CivilTime{year, month, day, 0, 0, 0}, value)) return false;
  days = ToLinearSeconds(value) / 86400;
  return true;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The moment of `change` in `year` on the local clock it is given in, in milliseconds; false when
// the rule names no day.
bool ChangeMoment(const ZoneChange& change, int year, std::int64_t& ms) {
  if (change.month < 1 || change.month > 12) return false;
  int day = change.day;
  if (change.year == 0) {
    if (change.day < 1 || change.day > 5 || change.dayOfWeek < 0 || change.dayOfWeek > 6) {
      return false;
    }
    std::int64_t first = 0;
    if (!DayNumber(year, change.month, 1, first)) return false;
    // 1899-12-30, day 0, was a Saturday.
    const int firstWeekday = static_cast<int>(((first + 6) % 7 + 7) % 7);
    day = 1 + (change.dayOfWeek - firstWeekday + 7) % 7 + (change.day - 1) * 7;
    while (day > DaysInMonth(year, change.month)) day -= 7;  // the fifth: the last one
  } else if (day < 1 || day > DaysInMonth(year, change.month)) {
    return false;  // 29 February of another year
  }
  std::int64_t days = 0;
  if (!DayNumber(year, change.month, day, days)) return false;
  ms = ((days * 24 + change.hour) * 60 + change.minute) * kMsPerMinute +
       std::int64_t{change.second} * 1000 + change.milliseconds;
  return true;
}

// Whether daylight saving is in force at `utcMs` by `rules`, the rules of `year`.
bool InDaylightSaving(std::int64_t utcMs, const ZoneRules& rules, int year) {
  if (rules.daylightDate.month == 0 || rules.standardDate.month == 0) return false;
  std::int64_t begins = 0, ends = 0;
  if (!ChangeMoment(rules.daylightDate, year, begins) ||
      !ChangeMoment(rules.standardDate, year, ends)) {
    return false;
  }
  // Each change as a UTC instant: the clock it is given on, back to UTC.
  begins += std::int64_t{rules.bias + rules.standardBias} * kMsPerMinute;
  ends += std::int64_t{rules.bias + rules.daylightBias} * kMsPerMinute;
  if (begins == ends) return false;
  // North of the equator daylight saving lies inside the year; south of it, across its turn.
  if (begins < ends) return begins <= utcMs && utcMs < ends;
  return utcMs < ends || begins <= utcMs;
}

}  // namespace

const ZoneRules* ZoneYears::For(int year) const {
  if (rules.empty()) return nullptr;
  const std::int64_t last = static_cast<std::int64_t>(rules.size()) - 1;
  std::int64_t index = std::int64_t{year} - firstYear;
  index = index < 0 ? 0 : (index > last ? last : index);
  return &rules[static_cast<size_t>(index)];
}

int LocalYear(std::int64_t utcMs, const ZoneYears& zone) {
  const ZoneRules* guess = zone.For(YearOf(utcMs));
  if (!guess) return YearOf(utcMs);
  // The year on the standard clock: the one whose rules say when daylight saving begins and ends.
  return YearOf(utcMs - std::int64_t{guess->bias + guess->standardBias} * kMsPerMinute);
}

std::int32_t LocalMinusUtcMinutes(std::int64_t utcMs, const ZoneYears& zone) {
  const int year = LocalYear(utcMs, zone);
  const ZoneRules* rules = zone.For(year);
  if (!rules) return 0;
  const int bias = rules->bias + (InDaylightSaving(utcMs, *rules, year) ? rules->daylightBias
                                                                        : rules->standardBias);
  return -bias;
}

}  // namespace vantrel
