#include "clock/zone_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "clock/date_time.h"

namespace vantrel {
namespace {

// A UTC instant on the linear scale, from the slash form and milliseconds.
std::int64_t Utc(const char* slash_form, int ms = 0) {
  const DateTime value = ParseDateTime(slash_form);
  EXPECT_NE(value, 0.0) << slash_form;
  return ToLinearSeconds(value) * 1000 + ms;
}

// The local wall-clock time of a UTC instant, to the second, in slash form.
std::string LocalAt(std::int64_t utc_ms, const ZoneYears& zone) {
  const std::int64_t local_ms = utc_ms + std::int64_t{LocalMinusUtcMinutes(utc_ms, zone)} * 60000;
  std::int64_t seconds = local_ms / 1000;
  if (local_ms % 1000 < 0) --seconds;
  return FormatSlashForm(FromLinearSeconds(seconds));
}

// The n-th weekday of a month (n = 5: the last), at a time of day.
ZoneChange Recurring(int month, int week, int hour, int minute = 0, int second = 0) {
  return ZoneChange{0, month, 0, week, hour, minute, second, 0};
}

ZoneYears OneRule(const ZoneRules& rules) { return ZoneYears{2000, {rules}}; }

// US Eastern: UTC-5, daylight saving from the second Sunday of March at 02:00 to the first Sunday
// of November at 02:00.
const ZoneRules kEastern{300, 0, -60, Recurring(11, 1, 2), Recurring(3, 2, 2)};
// Central Europe: UTC+1, from the last Sunday of March at 02:00 to the last of October at 03:00.
const ZoneRules kCentralEurope{-60, 0, -60, Recurring(10, 5, 3), Recurring(3, 5, 2)};
// Sydney: UTC+10, from the first Sunday of October at 02:00 to the first of April at 03:00.
const ZoneRules kSydney{-600, 0, -60, Recurring(4, 1, 3), Recurring(10, 1, 2)};
const ZoneRules kChina{-480, 0, 0, {}, {}};
const ZoneRules kNepal{-345, 0, 0, {}, {}};

struct OffsetCase {
  const char* zone_name;
  const ZoneRules* rules;
  const char* utc;
  int ms;
  std::int32_t offset;  // local minus UTC, minutes
};

TEST(ZoneRulesTest, OffsetAtEachSideOfTheChanges) {
  const OffsetCase cases[] = {
      {"eastern", &kEastern, "2024/1/15/12/0/0", 0, -300},
      {"eastern", &kEastern, "2024/7/15/12/0/0", 0, -240},
      // 2024-03-10 02:00 EST, the second Sunday of March.
      {"eastern", &kEastern, "2024/3/10/6/59/59", 999, -300},
      {"eastern", &kEastern, "2024/3/10/7/0/0", 0, -240},
      // 2024-11-03 02:00 EDT, the first Sunday of November.
      {"eastern", &kEastern, "2024/11/3/5/59/59", 999, -240},
      {"eastern", &kEastern, "2024/11/3/6/0/0", 0, -300},
      {"eastern", &kEastern, "2025/3/9/6/59/59", 0, -300},
      {"eastern", &kEastern, "2025/3/9/7/0/0", 0, -240},
      {"eastern", &kEastern, "2026/12/31/23/59/59", 0, -300},
      {"eastern", &kEastern, "2027/1/1/4/59/59", 0, -300},
      // The last Sunday: 2024-03-31 and 2024-10-27, 2026-03-29 and 2026-10-25, at 01:00 UTC.
      {"europe", &kCentralEurope, "2024/3/31/0/59/59", 999, 60},
      {"europe", &kCentralEurope, "2024/3/31/1/0/0", 0, 120},
      {"europe", &kCentralEurope, "2024/10/27/0/59/59", 999, 120},
      {"europe", &kCentralEurope, "2024/10/27/1/0/0", 0, 60},
      {"europe", &kCentralEurope, "2026/3/29/1/0/0", 0, 120},
      {"europe", &kCentralEurope, "2026/3/22/1/0/0", 0, 60},
      {"europe", &kCentralEurope, "2026/10/25/1/0/0", 0, 60},
      {"europe", &kCentralEurope, "2026/10/18/1/0/0", 0, 120},
      // South of the equator daylight saving spans the turn of the year.
      {"sydney", &kSydney, "2024/1/15/0/0/0", 0, 660},
      {"sydney", &kSydney, "2023/12/31/13/0/0", 0, 660},
      {"sydney", &kSydney, "2024/4/6/15/59/59", 999, 660},  // 2024-04-07 03:00 AEDT
      {"sydney", &kSydney, "2024/4/6/16/0/0", 0, 600},
      {"sydney", &kSydney, "2024/7/1/0/0/0", 0, 600},
      {"sydney", &kSydney, "2024/10/5/15/59/59", 999, 600},  // 2024-10-06 02:00 AEST
      {"sydney", &kSydney, "2024/10/5/16/0/0", 0, 660},
      {"china", &kChina, "2024/7/1/0/0/0", 0, 480},
      {"nepal", &kNepal, "2024/7/1/0/0/0", 0, 345},
  };
  for (const OffsetCase& c : cases) {
    EXPECT_EQ(LocalMinusUtcMinutes(Utc(c.utc, c.ms), OneRule(*c.rules)), c.offset)
        << c.zone_name << " " << c.utc << "." << c.ms;
  }
}

TEST(ZoneRulesTest, TheLocalClockSkipsAndRepeatsAnHour) {
  const ZoneYears eastern = OneRule(kEastern);
  EXPECT_EQ(LocalAt(Utc("2024/3/10/6/59/59", 900), eastern), "2024/3/10/1/59/59");
  EXPECT_EQ(LocalAt(Utc("2024/3/10/7/0/0"), eastern), "2024/3/10/3/0/0");
  EXPECT_EQ(LocalAt(Utc("2024/11/3/5/59/59"), eastern), "2024/11/3/1/59/59");
  EXPECT_EQ(LocalAt(Utc("2024/11/3/6/0/0"), eastern), "2024/11/3/1/0/0");
}

// A zone whose change falls a few seconds ahead, as dated rules give it (the system may describe
// the present year's changes by their dates): every reading a tenth apart across the change has
// the offset of its own instant, the first one after the change included.
TEST(ZoneRulesTest, ReadingsAcrossAChangeSecondsAhead) {
  const ZoneChange begins{2026, 12, 1, 14, 16, 38, 0, 0};  // on the standard clock
  const ZoneChange ends{2026, 12, 6, 26, 3, 0, 0, 0};      // on the daylight-saving clock
  const ZoneYears zone = OneRule(ZoneRules{-180, 0, -60, ends, begins});
  // 16:38:00 on the standard clock (UTC+3) is 13:38:00 UTC.
  const std::int64_t change = Utc("2026/12/14/13/38/0");
  for (std::int64_t ms = -3000; ms < 3000; ms += 100) {
    const std::int64_t at = change + ms;
    const std::int32_t expected = ms < 0 ? 180 : 240;
    ASSERT_EQ(LocalMinusUtcMinutes(at, zone), expected) << ms;
  }
  EXPECT_EQ(LocalAt(change - 1, zone), "2026/12/14/16/37/59");
  EXPECT_EQ(LocalAt(change, zone), "2026/12/14/17/38/0");
  // And back on the 26th at 03:00 on the daylight-saving clock, 23:00 UTC the day before.
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("2026/12/25/22/59/59", 999), zone), 240);
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("2026/12/25/23/0/0"), zone), 180);
}

TEST(ZoneRulesTest, EachYearByItsOwnRules) {
  // US Eastern before 2007: the first Sunday of April to the last Sunday of October.
  const ZoneRules before2007{300, 0, -60, Recurring(10, 5, 2), Recurring(4, 1, 2)};
  const ZoneYears zone{2006, {before2007, kEastern}};
  const struct {
    const char* utc;
    std::int32_t offset;
  } cases[] = {
      {"2006/3/12/7/0/0", -300},  // the later rules' day, a year early
      {"2006/4/2/7/0/0", -240},
      {"2006/10/29/5/59/59", -240},
      {"2006/10/29/6/0/0", -300},
      {"2007/3/11/6/59/59", -300},
      {"2007/3/11/7/0/0", -240},
      {"2007/10/28/6/0/0", -240},
      {"2007/11/4/6/0/0", -300},
      // Years beyond the cached ones take the nearest.
      {"2005/4/3/7/0/0", -240},
      {"2010/3/14/7/0/0", -240},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalMinusUtcMinutes(Utc(c.utc), zone), c.offset) << c.utc;
  }
  EXPECT_EQ(LocalYear(Utc("2007/1/1/4/59/59"), zone), 2006);
  EXPECT_EQ(LocalYear(Utc("2007/1/1/5/0/0"), zone), 2007);
}

TEST(ZoneRulesTest, NoRulesOrBrokenRulesKeepTheStandardOffset) {
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("2024/7/1/0/0/0"), ZoneYears{}), 0);
  const struct {
    const char* name;
    ZoneChange begins, ends;
  } cases[] = {
      {"week 0", Recurring(3, 0, 2), Recurring(11, 1, 2)},
      {"week 6", Recurring(3, 6, 2), Recurring(11, 1, 2)},
      {"month 13", Recurring(13, 2, 2), Recurring(11, 1, 2)},
      {"weekday 7", ZoneChange{0, 3, 7, 2, 2, 0, 0, 0}, Recurring(11, 1, 2)},
      {"no end", Recurring(3, 2, 2), ZoneChange{}},
      {"same moment", Recurring(3, 2, 2), Recurring(3, 2, 3)},
  };
  for (const auto& c : cases) {
    const ZoneYears zone = OneRule(ZoneRules{300, 0, -60, c.ends, c.begins});
    for (const char* utc : {"2024/1/15/0/0/0", "2024/7/15/0/0/0", "2024/12/15/0/0/0"}) {
      EXPECT_EQ(LocalMinusUtcMinutes(Utc(utc), zone), -300) << c.name << " " << utc;
    }
  }
  // A dated change on 29 February has no day in other years.
  const ZoneYears leap = OneRule(ZoneRules{0, 0, -60, ZoneChange{2024, 10, 0, 1, 0, 0, 0, 0},
                                           ZoneChange{2024, 2, 0, 29, 0, 0, 0, 0}});
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("2024/6/1/0/0/0"), leap), 60);
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("2025/6/1/0/0/0"), leap), 0);
}

TEST(ZoneRulesTest, FarDatesStayFinite) {
  const ZoneYears eastern = OneRule(kEastern);
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("100/1/1/0/0/0"), eastern), -300);
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("9999/12/31/23/0/0"), eastern), -300);
  EXPECT_EQ(LocalMinusUtcMinutes(Utc("9999/7/1/0/0/0"), eastern), -240);
}

}  // namespace
}  // namespace vantrel
