#include "clock/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vantrel {
namespace {

constexpr double kSecond = 1.0 / 86400.0;

DateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  DateTime value = -1e9;
  EXPECT_TRUE(CivilToDateTime({year, month, day, hour, minute, second}, value))
      << year << "-" << month << "-" << day << " " << hour << ":" << minute << ":" << second;
  return value;
}

std::string Describe(const CivilTime& c) {
  return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) +
         " " + std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
         std::to_string(c.second);
}

// The calendar written out independently of the code under test.
bool IsLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}
CivilTime NextDay(CivilTime c) {
  if (++c.day > DaysInMonth(c.year, c.month)) {
    c.day = 1;
    if (++c.month > 12) {
      c.month = 1;
      ++c.year;
    }
  }
  return c;
}

TEST(PadTwoTest, PadsExactlyOneCharacter) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"7", "07"},
      {"0", "00"},
      {"12", "12"},
      {"123", "123"},
      {"", ""},
      {"ab", "ab"},
      {"年", "0年"},              // one GBK double-byte character
      {"\x81\x40", "0\x81\x40"},  // smallest lead and trail bytes
      {"\xFE\xFE", "0\xFE\xFE"},  // largest
      {"\x81\x7F", "\x81\x7F"},   // 0x7F is no trail byte: two characters
      {"\x81\x39", "\x81\x39"},   // a digit is no trail byte
      {"\x80\x40", "\x80\x40"},   // 0x80 is no lead byte
      {"年1", "年1"},
  };
  for (const auto& c : cases) EXPECT_EQ(PadTwo(c.in), c.out) << c.in;
}

TEST(FormatDateTimeTest, CharacterForm) {
  const struct {
    DateTime value;
    std::string text;
  } cases[] = {
      {Make(2024, 5, 1), "2024年5月1日"},
      {Make(2024, 5, 1, 8, 30, 0), "2024年5月1日8时30分0秒"},
      {Make(2024, 5, 1, 0, 0, 1), "2024年5月1日0时0分1秒"},
      {0.0, "1899年12月30日"},
      {-1.25, "1899年12月29日6时0分0秒"},
      {Make(100, 1, 1), "100年1月1日"},
      {Make(9999, 12, 31, 23, 59, 59), "9999年12月31日23时59分59秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.value), c.text) << c.value;
}

TEST(FormatSlashFormTest, PlainNumbers) {
  EXPECT_EQ(FormatSlashForm(Make(2024, 5, 1, 8, 30, 0)), "2024/5/1/8/30/0");
  EXPECT_EQ(FormatSlashForm(Make(2024, 12, 31, 23, 59, 59)), "2024/12/31/23/59/59");
  EXPECT_EQ(FormatSlashForm(0.0), "1899/12/30/0/0/0");
  EXPECT_EQ(FormatSlashForm(-1.25), "1899/12/29/6/0/0");
}

TEST(ParseDateTimeTest, AllFormsGiveTheSameValue) {
  const DateTime expected = Make(2024, 5, 1, 8, 30, 0);
  for (const char* text : {"2024/5/1/8/30/0", "2024/05/01/08/30/00", "02024/005/001/008/030/000",
                           "2024年5月1日8时30分0秒", "2024年05月01日08时30分00秒",
                           "2024-5-1 8:30:0", "2024-05-01 08:30:00"}) {
    EXPECT_EQ(ParseDateTime(text), expected) << text;
  }
  EXPECT_EQ(ParseDateTime("1970-1-1 00:00:00"), Make(1970, 1, 1));
  // The character form as FormatDateTime writes a midnight.
  EXPECT_EQ(ParseDateTime("2024年5月1日"), Make(2024, 5, 1));
}

TEST(ParseDateTimeTest, RangeEndsAndLeapDays) {
  EXPECT_EQ(ParseDateTime("100/1/1/0/0/0"), kMinDateTime);
  EXPECT_EQ(ParseDateTime("9999/12/31/0/0/0"), kMaxDateTime);
  EXPECT_EQ(ParseDateTime("9999/12/31/23/59/59"), kMaxDateTime + 86399 * kSecond);
  EXPECT_EQ(ParseDateTime("1899/12/29/6/0/0"), -1.25);
  EXPECT_EQ(ParseDateTime("2000/2/29/0/0/0"), 36585.0);
  EXPECT_EQ(ParseDateTime("2024/2/29/12/0/0"), 45351.5);
  EXPECT_EQ(ParseDateTime("1900/3/1/0/0/0"), 61.0);
}

TEST(ParseDateTimeTest, UnreadableOrImpossibleTextGivesZero) {
  for (const char* text : {
           "",
           "2024/5/1/8/30",         // five fields
           "2024/5/1/8/30/0/",      // trailing separator
           "2024/5/1/8/30/0/0",     // seven fields
           "2024/5//8/30/0",        // empty field
           " 2024/5/1/8/30/0",      // leading blank
           "2024/5/1/8/30/0 ",      // trailing blank
           "2024/+5/1/8/30/0",      // sign
           "2024/-5/1/8/30/0",      // sign
           "2024/5/1/8/30/0x",      // trailing garbage
           "2024/5/1 8:30:0",       // mixed forms
           "2024-5-1  8:30:0",      // two blanks
           "2024-5-1 8:30",         // no seconds
           "2024-5-1",              // dash form without time
           "2024年5月1日8时30分",   // no seconds
           "2024年5月1日8时30分0",  // no unit after seconds
           "2024年5月1日8时",       // partial time
           "2024/13/1/0/0/0",       // month 13
           "2024/0/1/0/0/0",        // month 0
           "2024/2/30/0/0/0",       // February 30
           "2023/2/29/0/0/0",       // not a leap year
           "1900/2/29/0/0/0",       // not a leap year
           "2024/4/31/0/0/0",       // April 31
           "2024/5/0/0/0/0",        // day 0
           "2024/5/1/24/0/0",       // hour 24
           "2024/5/1/8/60/0",       // minute 60
           "2024/5/1/8/30/60",      // second 60
           "99/12/31/0/0/0",        // year below 100
           "10000/1/1/0/0/0",       // year above 9999
           "99999999999999999999/1/1/0/0/0",
       }) {
    EXPECT_EQ(ParseDateTime(text), 0.0) << text;
  }
}

TEST(DateTimeTest, NegativeValuesCountTheTimeOfDayForwards) {
  const struct {
    DateTime value;
    CivilTime civil;
  } cases[] = {
      {-1.25, {1899, 12, 29, 6, 0, 0}},  {-1.75, {1899, 12, 29, 18, 0, 0}},
      {-1.0, {1899, 12, 29, 0, 0, 0}},   {-0.25, {1899, 12, 30, 6, 0, 0}},
      {0.25, {1899, 12, 30, 6, 0, 0}},   {-2.5, {1899, 12, 28, 12, 0, 0}},
      {-365.0, {1898, 12, 30, 0, 0, 0}}, {1.5, {1899, 12, 31, 12, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToCivil(c.value), c.civil) << c.value;
    EXPECT_EQ(Year(c.value), c.civil.year);
    EXPECT_EQ(Month(c.value), c.civil.month);
    EXPECT_EQ(Day(c.value), c.civil.day);
    EXPECT_EQ(Hour(c.value), c.civil.hour);
    EXPECT_EQ(Minute(c.value), c.civil.minute);
    EXPECT_EQ(Second(c.value), c.civil.second);
  }
  EXPECT_EQ(Make(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(Make(1899, 12, 28, 12), -2.5);
  EXPECT_EQ(ToLinearSeconds(-1.25), -64800);
  EXPECT_EQ(FromLinearSeconds(-64800), -1.25);
}

TEST(DateTimeTest, BreakdownRoundsToTheNearestSecond) {
  EXPECT_EQ(DateTimeToCivil(0.5 + 0.4 * kSecond), (CivilTime{1899, 12, 30, 12, 0, 0}));
  EXPECT_EQ(DateTimeToCivil(0.5 + 0.6 * kSecond), (CivilTime{1899, 12, 30, 12, 0, 1}));
  // 23:59:59.6 carries into the next day, on both sides of 1899-12-30.
  EXPECT_EQ(DateTimeToCivil(1.0 - 0.4 * kSecond), (CivilTime{1899, 12, 31, 0, 0, 0}));
  EXPECT_EQ(DateTimeToCivil(-2.0 + 0.4 * kSecond), (CivilTime{1899, 12, 30, 0, 0, 0}));
  EXPECT_EQ(DateTimeToCivil(-2.0 + 0.6 * kSecond), (CivilTime{1899, 12, 29, 23, 59, 59}));
}

// Every day of the range against an independent calendar, with the day's first and last second
// and its text forms.
TEST(DateTimeTest, EveryDayOfTheRangeRoundTrips) {
  CivilTime expected{100, 1, 1, 0, 0, 0};
  int failures = 0;
  for (std::int64_t day = -657434; day <= 2958465 && failures < 10; ++day) {
    const DateTime midnight = static_cast<DateTime>(day);
    const CivilTime civil = DateTimeToCivil(midnight);
    if (civil != expected) {
      ADD_FAILURE() << "day " << day << ": " << Describe(civil) << " expected "
                    << Describe(expected);
      ++failures;
    }
    DateTime back = 0;
    if (!CivilToDateTime(expected, back) || back != midnight) {
      ADD_FAILURE() << "day " << day << " composes to " << back;
      ++failures;
    }
    if (ToLinearSeconds(midnight) != day * 86400 || FromLinearSeconds(day * 86400) != midnight) {
      ADD_FAILURE() << "day " << day << " linear seconds";
      ++failures;
    }
    const DateTime last_second = AddSeconds(midnight, 86399);
    CivilTime last_expected = expected;
    last_expected.hour = 23;
    last_expected.minute = last_expected.second = 59;
    if (DateTimeToCivil(last_second) != last_expected || DatePart(last_second) != midnight) {
      ADD_FAILURE() << "day " << day << " at 23:59:59";
      ++failures;
    }
    if (day % 97 == 0) {
      if (ParseDateTime(FormatSlashForm(last_second)) != last_second ||
          ParseDateTime(FormatDateTime(last_second)) != last_second ||
          ParseDateTime(FormatDateTime(midnight)) != midnight) {
        ADD_FAILURE() << "day " << day << " text forms";
        ++failures;
      }
    }
    expected = NextDay(expected);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(expected, (CivilTime{10000, 1, 1, 0, 0, 0}));
}

TEST(DateTimeTest, LeapYears) {
  const struct {
    const char* start;
    std::int32_t days;
    const char* result;
  } cases[] = {
      {"1900/2/28/0/0/0", 1, "1900/3/1/0/0/0"},    {"2000/2/28/0/0/0", 1, "2000/2/29/0/0/0"},
      {"2000/2/29/0/0/0", 1, "2000/3/1/0/0/0"},    {"2024/2/28/6/5/0", 1, "2024/2/29/6/5/0"},
      {"2023/2/28/6/5/0", 1, "2023/3/1/6/5/0"},    {"2024/12/31/23/0/0", 1, "2025/1/1/23/0/0"},
      {"2024/5/1/8/30/0", 366, "2025/5/2/8/30/0"}, {"2000/1/1/0/0/0", 366, "2001/1/1/0/0/0"},
      {"1900/1/1/0/0/0", 365, "1901/1/1/0/0/0"},   {"1600/3/1/0/0/0", -1, "1600/2/29/0/0/0"},
      {"1700/3/1/0/0/0", -1, "1700/2/28/0/0/0"},   {"1899/12/31/6/0/0", -2, "1899/12/29/6/0/0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSlashForm(AddDays(ParseDateTime(c.start), c.days)), c.result) << c.start;
  }
}

TEST(DateTimeTest, ArithmeticKeepsTheTimeOfDayAcrossZero) {
  EXPECT_EQ(AddDays(-1.25, 1), 0.25);
  EXPECT_EQ(AddDays(0.25, -1), -1.25);
  EXPECT_EQ(AddDays(-1.25, -1), -2.25);
  EXPECT_EQ(AddHours(-1.25, 24), 0.25);
  EXPECT_EQ(AddHours(-1.25, 18), 0.0);
  EXPECT_EQ(AddSeconds(0.0, -1), Make(1899, 12, 29, 23, 59, 59));
  EXPECT_EQ(AddSeconds(Make(1899, 12, 29, 23, 59, 59), 1), 0.0);
  EXPECT_EQ(DatePart(-1.25), -1.0);
  EXPECT_EQ(DatePart(-0.25), 0.0);
  EXPECT_EQ(DatePart(Make(2024, 5, 1, 8, 30, 0)), Make(2024, 5, 1));
}

TEST(DateTimeTest, AddSecondsTakesTheWholeInt32Range) {
  const DateTime epoch = Make(1970, 1, 1);
  EXPECT_EQ(FormatSlashForm(AddSeconds(epoch, std::numeric_limits<std::int32_t>::max())),
            "2038/1/19/3/14/7");
  EXPECT_EQ(FormatSlashForm(AddSeconds(epoch, std::numeric_limits<std::int32_t>::min())),
            "1901/12/13/20/45/52");
  EXPECT_EQ(FormatSlashForm(AddHours(epoch, 8)), "1970/1/1/8/0/0");
  EXPECT_EQ(FormatSlashForm(AddHours(epoch, -1)), "1969/12/31/23/0/0");
}

TEST(DateTimeTest, ResultsOutsideTheRangeAreClamped) {
  const DateTime last = Make(9999, 12, 31, 23, 59, 59);
  const DateTime first = Make(100, 1, 1);
  EXPECT_EQ(AddSeconds(last, 1), last);
  EXPECT_EQ(AddDays(kMaxDateTime, 1), last);
  EXPECT_EQ(AddDays(Make(9999, 12, 30, 12), std::numeric_limits<std::int32_t>::max()), last);
  EXPECT_EQ(AddSeconds(first, -1), first);
  EXPECT_EQ(AddDays(first, std::numeric_limits<std::int32_t>::min()), first);
  EXPECT_EQ(DateTimeToCivil(1e300), (CivilTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_EQ(DateTimeToCivil(-1e300), (CivilTime{100, 1, 1, 0, 0, 0}));
  EXPECT_EQ(DateTimeToCivil(std::numeric_limits<double>::infinity()),
            (CivilTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_EQ(DateTimeToCivil(std::numeric_limits<double>::quiet_NaN()), CivilTime{});
  EXPECT_EQ(FormatDateTime(last), "9999年12月31日23时59分59秒");
  DateTime untouched = 7.0;
  EXPECT_FALSE(CivilToDateTime({10000, 1, 1, 0, 0, 0}, untouched));
  EXPECT_FALSE(CivilToDateTime({99, 12, 31, 23, 59, 59}, untouched));
  EXPECT_FALSE(CivilToDateTime({2024, 5, 1, -1, 0, 0}, untouched));
  EXPECT_EQ(untouched, 7.0);
}

TEST(SecondsBetweenTest, ExactWholeSeconds) {
  const DateTime a = Make(2024, 5, 1, 8, 30, 0);
  const DateTime b = Make(2024, 5, 1, 9, 30, 0);
  EXPECT_EQ(SecondsBetween(b, a), 3600.0);
  EXPECT_EQ(SecondsBetween(a, b), -3600.0);
  EXPECT_EQ(SecondsBetween(a, a), 0.0);
  // Across 1899-12-30 and before it, where the raw values do not subtract.
  EXPECT_EQ(SecondsBetween(Make(1899, 12, 30, 1), Make(1899, 12, 29, 23)), 7200.0);
  EXPECT_EQ(SecondsBetween(-1.25, -1.75), -43200.0);
  EXPECT_EQ(SecondsBetween(-1.25, -2.0), 108000.0);
  EXPECT_EQ(SecondsBetween(Make(9999, 12, 31, 23, 59, 59), Make(100, 1, 1)),
            (2958465.0 + 657434.0) * 86400.0 + 86399.0);
  // Values one second apart everywhere in the range.
  for (std::int64_t day = -657434; day <= 2958465; day += 9973) {
    const DateTime t = FromLinearSeconds(day * 86400 + 45296);
    EXPECT_EQ(SecondsBetween(AddSeconds(t, 1), t), 1.0) << day;
    EXPECT_EQ(SecondsBetween(t, AddHours(t, 1)), -3600.0) << day;
  }
}

TEST(IsLaterTest, StrictOrderOnTheLinearValue) {
  const DateTime t = Make(2024, 5, 1, 8, 30, 0);
  const struct {
    DateTime a, b;
    bool later;
  } cases[] = {
      {t, t, false},
      {AddSeconds(t, 1), t, true},
      {t, AddSeconds(t, 1), false},
      {-0.25, 0.2, true},  // 1899-12-30 06:00 after 04:48
      {0.2, -0.25, false},
      {-0.25, 0.25, false},  // the same moment
      {-1.25, -1.75, false},
      {-1.75, -1.25, true},
      {0.0, -1.75, true},
      // Both clamp to 9999-12-31 00:00.
      {kMaxDateTime + 0.5, kMaxDateTime, false},
      {1e9, kMaxDateTime + 0.5, false},
      {kMaxDateTime, kMaxDateTime - kSecond, true},
      // Both clamp to 0100-01-01 00:00.
      {kMinDateTime, -1e9, false},
      {-1e9, kMinDateTime, false},
      {kMinDateTime - 0.5, kMinDateTime, false},
      // The same second reached by another rounding path is not later.
      {std::nextafter(t, 1e9), t, false},
      {t, std::nextafter(t, -1e9), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLater(c.a, c.b), c.later) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace vantrel
