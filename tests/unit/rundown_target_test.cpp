#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock/zone_rules.h"
#include "rundown/rundown.h"

namespace vantrel::rundown {
namespace {

// The instant of a UTC wall-clock time, from the standard library's calendar.
std::int64_t Utc(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  using namespace std::chrono;
  const sys_days day = year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d);
  return day.time_since_epoch().count() * std::int64_t{86400} + hh * 3600 + mm * 60 + ss;
}

constexpr std::int32_t kBeijing = 8 * 3600;
const FixedOffsetZone kZone(kBeijing);

// Beijing wall-clock time.
std::int64_t Bj(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return Utc(y, m, d, hh, mm, ss) - kBeijing;
}

Item MakeItem(int hh, int mm, std::int32_t lengthSeconds, std::string name, Days days = {}) {
  Item item;
  item.startSecond = hh * 3600 + mm * 60;
  item.lengthSeconds = lengthSeconds;
  item.name = std::move(name);
  item.days = days;
  return item;
}
Days Weekdays(std::uint8_t mask) { return Days{Days::Kind::Weekdays, mask, 0, 0, 0}; }
Days OnDate(int y, int m, int d) { return Days{Days::Kind::Date, 0, y, m, d}; }

// The rundowns of the cases. 2026-12-24 is a Thursday.
const Rundown kDay{{MakeItem(12, 0, 1800, "A"), MakeItem(12, 30, 1800, "B"), MakeItem(18, 0, 3600, "C")}};
const Rundown kOverlap{{MakeItem(12, 0, 3600, "long"), MakeItem(12, 30, 600, "short")}};
const Rundown kTie{{MakeItem(12, 0, 600, "first"), MakeItem(12, 0, 1200, "second")}};
const Rundown kMidnight{{MakeItem(23, 30, 3600, "late"), MakeItem(6, 0, 1800, "early")}};
const Rundown kWeek{{MakeItem(9, 0, 3600, "work", Weekdays(0x1F)),
                     MakeItem(10, 0, 7200, "weekend", Weekdays(0x60))}};
const Rundown kDates{{MakeItem(20, 0, 3600, "eve", OnDate(2026, 12, 24)),
                      MakeItem(23, 0, 7200, "new year", OnDate(2026, 12, 31)),
                      MakeItem(9, 0, 60, "spring", OnDate(2027, 3, 1))}};
const Rundown kDateOverDaily{{MakeItem(12, 0, 3600, "daily"),
                              MakeItem(12, 30, 1800, "special", OnDate(2026, 12, 25))}};
const Rundown kMondays{{MakeItem(9, 0, 3600, "monday", Weekdays(0x01))}};
const Rundown kLong{{MakeItem(20, 0, 50 * 3600, "marathon", Weekdays(0x20)),
                     MakeItem(8, 0, 3600, "news", Weekdays(0x1F))}};
const Rundown kBadOnly{{MakeItem(12, 0, 0, "zero")}};

struct TargetCase {
  const char* what;
  const Rundown* rundown;
  std::int64_t now;
  std::int64_t wait;
  std::int64_t skipThrough;
  // Expected: shown (item, start, end), on air, next (item, start); -1 for none.
  int shownItem;
  std::int64_t shownStart, shownEnd;
  bool onAir;
  int nextItem;
  std::int64_t nextStart;
  std::int64_t validUntil;
};

constexpr std::int64_t kNoSkip = INT64_MIN;

const std::vector<TargetCase>& Cases() {
  static const std::vector<TargetCase> cases = {
      {"BeforeFirst", &kDay, Bj(2026, 12, 24, 11), 0, kNoSkip,
       0, Bj(2026, 12, 24, 12), Bj(2026, 12, 24, 12, 30), false, 1, Bj(2026, 12, 24, 12, 30),
       Bj(2026, 12, 24, 12)},
      {"AtStart", &kDay, Bj(2026, 12, 24, 12), 0, kNoSkip,
       0, Bj(2026, 12, 24, 12), Bj(2026, 12, 24, 12, 30), true, 1, Bj(2026, 12, 24, 12, 30),
       Bj(2026, 12, 24, 12, 30)},
      {"LastSecond", &kDay, Bj(2026, 12, 24, 12, 29, 59), 0, kNoSkip,
       0, Bj(2026, 12, 24, 12), Bj(2026, 12, 24, 12, 30), true, 1, Bj(2026, 12, 24, 12, 30),
       Bj(2026, 12, 24, 12, 30)},
      {"BackToBack", &kDay, Bj(2026, 12, 24, 12, 30), 0, kNoSkip,
       1, Bj(2026, 12, 24, 12, 30), Bj(2026, 12, 24, 13), true, 2, Bj(2026, 12, 24, 18),
       Bj(2026, 12, 24, 13)},
      {"AtEndNoWait", &kDay, Bj(2026, 12, 24, 13), 0, kNoSkip,
       1, Bj(2026, 12, 24, 12, 30), Bj(2026, 12, 24, 13), false, 2, Bj(2026, 12, 24, 18),
       Bj(2026, 12, 24, 13, 0, 1)},
      {"AfterEndNoWait", &kDay, Bj(2026, 12, 24, 13, 0, 1), 0, kNoSkip,
       2, Bj(2026, 12, 24, 18), Bj(2026, 12, 24, 19), false, 0, Bj(2026, 12, 25, 12),
       Bj(2026, 12, 24, 18)},
      {"WithinWait", &kDay, Bj(2026, 12, 24, 13, 0, 30), 60, kNoSkip,
       1, Bj(2026, 12, 24, 12, 30), Bj(2026, 12, 24, 13), false, 2, Bj(2026, 12, 24, 18),
       Bj(2026, 12, 24, 13, 1, 1)},
      {"WaitLastSecond", &kDay, Bj(2026, 12, 24, 13, 1), 60, kNoSkip,
       1, Bj(2026, 12, 24, 12, 30), Bj(2026, 12, 24, 13), false, 2, Bj(2026, 12, 24, 18),
       Bj(2026, 12, 24, 13, 1, 1)},
      {"WaitOver", &kDay, Bj(2026, 12, 24, 13, 1, 1), 60, kNoSkip,
       2, Bj(2026, 12, 24, 18), Bj(2026, 12, 24, 19), false, 0, Bj(2026, 12, 25, 12),
       Bj(2026, 12, 24, 18)},
      {"WaitCutByNextStart", &kDay, Bj(2026, 12, 24, 12, 29), 3600, kNoSkip,
       0, Bj(2026, 12, 24, 12), Bj(2026, 12, 24, 12, 30), true, 1, Bj(2026, 12, 24, 12, 30),
       Bj(2026, 12, 24, 12, 30)},
      {"AfterLastOfDay", &kDay, Bj(2026, 12, 24, 19, 30), 0, kNoSkip,
       0, Bj(2026, 12, 25, 12), Bj(2026, 12, 25, 12, 30), false, 1, Bj(2026, 12, 25, 12, 30),
       Bj(2026, 12, 25, 12)},
      {"OverlapCutShort", &kOverlap, Bj(2026, 12, 24, 12, 20), 0, kNoSkip,
       0, Bj(2026, 12, 24, 12), Bj(2026, 12, 24, 12, 30), true, 1, Bj(2026, 12, 24, 12, 30),
       Bj(2026, 12, 24, 12, 30)},
      {"OverlapDoesNotResume", &kOverlap, Bj(2026, 12, 24, 12, 45), 0, kNoSkip,
       0, Bj(2026, 12, 25, 12), Bj(2026, 12, 25, 12, 30), false, 1, Bj(2026, 12, 25, 12, 30),
       Bj(2026, 12, 25, 12)},
      {"TieEarlierLineWins", &kTie, Bj(2026, 12, 24, 12, 5), 0, kNoSkip,
       0, Bj(2026, 12, 24, 12), Bj(2026, 12, 24, 12, 10), true, 0, Bj(2026, 12, 25, 12),
       Bj(2026, 12, 24, 12, 10)},
      {"AcrossMidnightBelongsToStartDay", &kMidnight, Bj(2026, 12, 25, 0, 15), 0, kNoSkip,
       0, Bj(2026, 12, 24, 23, 30), Bj(2026, 12, 25, 0, 30), true, 1, Bj(2026, 12, 25, 6),
       Bj(2026, 12, 25, 0, 30)},
      {"FridayToSaturday", &kWeek, Bj(2026, 12, 25, 11), 0, kNoSkip,
       1, Bj(2026, 12, 26, 10), Bj(2026, 12, 26, 12), false, 1, Bj(2026, 12, 27, 10),
       Bj(2026, 12, 26, 10)},
      {"SaturdayToSunday", &kWeek, Bj(2026, 12, 26, 12, 30), 0, kNoSkip,
       1, Bj(2026, 12, 27, 10), Bj(2026, 12, 27, 12), false, 0, Bj(2026, 12, 28, 9),
       Bj(2026, 12, 27, 10)},
      {"SundayToMonday", &kWeek, Bj(2026, 12, 27, 13), 0, kNoSkip,
       0, Bj(2026, 12, 28, 9), Bj(2026, 12, 28, 10), false, 0, Bj(2026, 12, 29, 9),
       Bj(2026, 12, 28, 9)},
      {"DateAhead", &kDates, Bj(2026, 12, 20), 0, kNoSkip,
       0, Bj(2026, 12, 24, 20), Bj(2026, 12, 24, 21), false, 1, Bj(2026, 12, 31, 23),
       Bj(2026, 12, 24, 20)},
      {"DateNextWeek", &kDates, Bj(2026, 12, 25), 0, kNoSkip,
       1, Bj(2026, 12, 31, 23), Bj(2027, 1, 1, 1), false, 2, Bj(2027, 3, 1, 9),
       Bj(2026, 12, 31, 23)},
      {"DateAcrossNewYear", &kDates, Bj(2027, 1, 1, 0, 30), 0, kNoSkip,
       1, Bj(2026, 12, 31, 23), Bj(2027, 1, 1, 1), true, 2, Bj(2027, 3, 1, 9),
       Bj(2027, 1, 1, 1)},
      {"DateMonthsAhead", &kDates, Bj(2027, 1, 2), 0, kNoSkip,
       2, Bj(2027, 3, 1, 9), Bj(2027, 3, 1, 9, 1), false, -1, 0,
       Bj(2027, 3, 1, 9)},
      {"DatesAllPast", &kDates, Bj(2027, 3, 2), 0, kNoSkip,
       -1, 0, 0, false, -1, 0, INT64_MAX},
      {"DateOverDaily", &kDateOverDaily, Bj(2026, 12, 25, 12, 40), 0, kNoSkip,
       1, Bj(2026, 12, 25, 12, 30), Bj(2026, 12, 25, 13), true, 0, Bj(2026, 12, 26, 12),
       Bj(2026, 12, 25, 13)},
      {"DailyBeforeDate", &kDateOverDaily, Bj(2026, 12, 25, 12, 10), 0, kNoSkip,
       0, Bj(2026, 12, 25, 12), Bj(2026, 12, 25, 12, 30), true, 1, Bj(2026, 12, 25, 12, 30),
       Bj(2026, 12, 25, 12, 30)},
      {"SkipOnAir", &kDay, Bj(2026, 12, 24, 12, 10), 0, Bj(2026, 12, 24, 12),
       1, Bj(2026, 12, 24, 12, 30), Bj(2026, 12, 24, 13), false, 2, Bj(2026, 12, 24, 18),
       Bj(2026, 12, 24, 12, 30)},
      {"SkipTwice", &kDay, Bj(2026, 12, 24, 12, 10), 0, Bj(2026, 12, 24, 12, 30),
       2, Bj(2026, 12, 24, 18), Bj(2026, 12, 24, 19), false, 0, Bj(2026, 12, 25, 12),
       Bj(2026, 12, 24, 18)},
      {"SkipWaiting", &kDay, Bj(2026, 12, 24, 13, 0, 30), 60, Bj(2026, 12, 24, 12, 30),
       2, Bj(2026, 12, 24, 18), Bj(2026, 12, 24, 19), false, 0, Bj(2026, 12, 25, 12),
       Bj(2026, 12, 24, 18)},
      {"OnlyMondaysNextWeek", &kMondays, Bj(2026, 12, 28, 10, 30), 0, kNoSkip,
       0, Bj(2027, 1, 4, 9), Bj(2027, 1, 4, 10), false, 0, Bj(2027, 1, 11, 9),
       Bj(2027, 1, 4, 9)},
      {"LongRunFromSaturday", &kLong, Bj(2026, 12, 28, 7), 0, kNoSkip,
       0, Bj(2026, 12, 26, 20), Bj(2026, 12, 28, 8), true, 1, Bj(2026, 12, 28, 8),
       Bj(2026, 12, 28, 8)},
      {"BadItemsOnly", &kBadOnly, Bj(2026, 12, 24), 0, kNoSkip,
       -1, 0, 0, false, -1, 0, INT64_MAX},
  };
  return cases;
}

// Target without validUntil, for comparing answers at different instants.
struct Answer {
  std::optional<Occurrence> shown, next;
  bool onAir;
  friend bool operator==(const Answer&, const Answer&) = default;
};
Answer Of(const Target& t) { return {t.shown, t.next, t.onAir}; }

TEST(RundownTargetTest, ShownNextAndOnAir) {
  for (const TargetCase& c : Cases()) {
    const Target got = FindTarget(*c.rundown, c.now, c.wait, kZone, c.skipThrough);
    if (c.shownItem < 0) {
      EXPECT_FALSE(got.shown.has_value()) << c.what;
    } else {
      ASSERT_TRUE(got.shown.has_value()) << c.what;
      EXPECT_EQ(got.shown->item, static_cast<std::size_t>(c.shownItem)) << c.what;
      EXPECT_EQ(got.shown->startUnix, c.shownStart) << c.what;
      EXPECT_EQ(got.shown->endUnix, c.shownEnd) << c.what;
    }
    EXPECT_EQ(got.onAir, c.onAir) << c.what;
    if (c.nextItem < 0) {
      EXPECT_FALSE(got.next.has_value()) << c.what;
    } else {
      ASSERT_TRUE(got.next.has_value()) << c.what;
      EXPECT_EQ(got.next->item, static_cast<std::size_t>(c.nextItem)) << c.what;
      EXPECT_EQ(got.next->startUnix, c.nextStart) << c.what;
    }
    EXPECT_EQ(got.validUntil, c.validUntil) << c.what;
    // The answer holds up to validUntil and changes there.
    if (got.validUntil != INT64_MAX) {
      EXPECT_EQ(Of(FindTarget(*c.rundown, got.validUntil - 1, c.wait, kZone, c.skipThrough)),
                Of(got)) << c.what;
      EXPECT_NE(Of(FindTarget(*c.rundown, got.validUntil, c.wait, kZone, c.skipThrough)), Of(got))
          << c.what;
    }
  }
}

TEST(RundownTargetTest, OccurrenceNamesItsLocalDay) {
  const Target got = FindTarget(kMidnight, Bj(2026, 12, 25, 0, 15), 0, kZone);
  ASSERT_TRUE(got.shown.has_value());
  EXPECT_EQ(got.shown->day, (CivilTime{2026, 12, 24, 23, 30, 0}));
  ASSERT_TRUE(got.next.has_value());
  EXPECT_EQ(got.next->day, (CivilTime{2026, 12, 25, 6, 0, 0}));
}

TEST(RundownTargetTest, EmptyRundownShowsNothing) {
  const Target got = FindTarget(Rundown{}, Bj(2026, 12, 24), 0, kZone);
  EXPECT_FALSE(got.shown.has_value());
  EXPECT_FALSE(got.next.has_value());
  EXPECT_FALSE(got.onAir);
  EXPECT_EQ(got.validUntil, INT64_MAX);
}

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(RundownNameLineTest, OnAirItsNameOtherwiseTheNextWithItsStart) {
  const Rundown named{{MakeItem(12, 0, 1800, U8(u8"午间新闻")), MakeItem(12, 30, 1800, ""),
                       MakeItem(20, 0, 1800, U8(u8"新闻, \"联播\""))}};
  struct Case {
    const char* what;
    const Rundown* rundown;
    std::int64_t now;
    std::int64_t wait;
    std::string line;
  };
  const Case cases[] = {
      {"before the first", &named, Bj(2026, 12, 24, 11, 59, 59), 0, U8(u8"下一节目 12:00 午间新闻")},
      {"on air at its start", &named, Bj(2026, 12, 24, 12, 0), 0, U8(u8"午间新闻")},
      {"on air to its last second", &named, Bj(2026, 12, 24, 12, 29, 59), 0, U8(u8"午间新闻")},
      {"on air without a name", &named, Bj(2026, 12, 24, 12, 45), 0, ""},
      {"in the wait after the end: the next", &named, Bj(2026, 12, 24, 13, 0, 30), 60,
       U8(u8"下一节目 20:00 新闻, \"联播\"")},
      {"two at the same start: the earlier line", &kTie, Bj(2026, 12, 24, 11, 0), 0, U8(u8"下一节目 12:00 first")},
      {"after midnight, the next day's first", &kMidnight, Bj(2026, 12, 25, 0, 45), 0,
       U8(u8"下一节目 06:00 early")},
      {"across midnight on air", &kMidnight, Bj(2026, 12, 25, 0, 15), 0, "late"},
      {"nothing left to run", &kDates, Bj(2027, 3, 2), 0, ""},
      {"an empty rundown", nullptr, Bj(2026, 12, 24), 0, ""},
  };
  const Rundown empty;
  for (const Case& c : cases) {
    const Rundown& rundown = c.rundown ? *c.rundown : empty;
    const Target target = FindTarget(rundown, c.now, c.wait, kZone);
    EXPECT_EQ(NameLineText(rundown, target, c.now, kZone), c.line) << c.what;
  }
  // A next programme without a name: its start alone.
  const Rundown unnamed{{MakeItem(7, 5, 600, "")}};
  const std::int64_t before = Bj(2026, 12, 24, 7, 0);
  EXPECT_EQ(NameLineText(unnamed, FindTarget(unnamed, before, 0, kZone), before, kZone),
            U8(u8"下一节目 07:05"));
}

TEST(RundownNameLineTest, TheStartIsTheLocalClockOfTheZone) {
  // 20:00 in Beijing is 12:00 UTC; read in another zone it names that zone's clock.
  const Rundown one{{MakeItem(20, 0, 600, "n")}};
  const std::int64_t now = Bj(2026, 12, 24, 10, 0);
  const Target target = FindTarget(one, now, 0, kZone);
  EXPECT_EQ(NameLineText(one, target, now, kZone), U8(u8"下一节目 20:00 n"));
  EXPECT_EQ(NameLineText(one, target, now, FixedOffsetZone(-5 * 3600 - 30 * 60)),
            U8(u8"下一节目 06:30 n"));
}

// US Eastern rules: UTC-5, daylight saving from the second Sunday of March 2:00 to the first
// Sunday of November 2:00 (2026: 8 March and 1 November).
ZoneYearsLocalZone Eastern() {
  ZoneRules rules;
  rules.bias = 300;
  rules.standardBias = 0;
  rules.daylightBias = -60;
  rules.daylightDate = ZoneChange{0, 3, 0, 2, 2, 0, 0, 0};
  rules.standardDate = ZoneChange{0, 11, 0, 1, 2, 0, 0, 0};
  return ZoneYearsLocalZone(ZoneYears{2026, {rules}});
}

// A clock that recomputes only at validUntil shows at every moment what a fresh answer shows,
// over ordinary days and over the days the clocks change.
TEST(RundownTargetTest, RecomputingAtValidUntilIsEnough) {
  const ZoneYearsLocalZone eastern = Eastern();
  struct Span {
    const LocalZone* zone;
    std::int64_t from;
    int days;
    int step;
  };
  const Span spans[] = {
      {&kZone, Bj(2026, 12, 23, 22, 59, 50), 9, 29},
      {&eastern, Utc(2026, 3, 6, 12), 4, 241},
      {&eastern, Utc(2026, 10, 30, 12), 4, 241},
  };
  const Rundown* rundowns[] = {&kDay, &kOverlap, &kTie, &kMidnight, &kWeek, &kDates,
                               &kDateOverDaily, &kMondays, &kLong};
  for (const Span& span : spans) {
    for (const Rundown* rundown : rundowns) {
      for (std::int64_t wait : {0, 45, 4000}) {
        Target cached = FindTarget(*rundown, span.from, wait, *span.zone);
        int recomputed = 0;
        for (std::int64_t now = span.from; now < span.from + span.days * 86400; now += span.step) {
          if (now >= cached.validUntil) {
            cached = FindTarget(*rundown, now, wait, *span.zone);
            ++recomputed;
          }
          const Target fresh = FindTarget(*rundown, now, wait, *span.zone);
          ASSERT_EQ(Of(cached), Of(fresh)) << "wait " << wait << " at " << now;
          ASSERT_GT(fresh.validUntil, now);
        }
        EXPECT_LT(recomputed, span.days * 20) << "recomputed far more often than the rundown changes";
      }
    }
  }
}

TEST(RundownZoneTest, LocalToUnixThroughGapAndFold) {
  const ZoneYearsLocalZone zone = Eastern();
  struct Case {
    const char* what;
    CivilTime local;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"Winter", {2026, 1, 15, 12, 0, 0}, Utc(2026, 1, 15, 17)},
      {"Summer", {2026, 7, 15, 12, 0, 0}, Utc(2026, 7, 15, 16)},
      {"BeforeGap", {2026, 3, 8, 1, 59, 59}, Utc(2026, 3, 8, 6, 59, 59)},
      {"GapStart", {2026, 3, 8, 2, 0, 0}, Utc(2026, 3, 8, 7)},
      {"InGap", {2026, 3, 8, 2, 30, 0}, Utc(2026, 3, 8, 7)},
      {"GapLastSecond", {2026, 3, 8, 2, 59, 59}, Utc(2026, 3, 8, 7)},
      {"AfterGap", {2026, 3, 8, 3, 0, 0}, Utc(2026, 3, 8, 7)},
      {"AfterGapLater", {2026, 3, 8, 3, 0, 1}, Utc(2026, 3, 8, 7, 0, 1)},
      {"BeforeFold", {2026, 11, 1, 0, 59, 59}, Utc(2026, 11, 1, 4, 59, 59)},
      {"FoldStartFirst", {2026, 11, 1, 1, 0, 0}, Utc(2026, 11, 1, 5)},
      {"InFoldFirst", {2026, 11, 1, 1, 30, 0}, Utc(2026, 11, 1, 5, 30)},
      {"AfterFold", {2026, 11, 1, 2, 0, 0}, Utc(2026, 11, 1, 7)},
      {"FixedOffsetZoneWouldDiffer", {2026, 11, 2, 1, 30, 0}, Utc(2026, 11, 2, 6, 30)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalToUnix(c.local, zone), c.expected) << c.what;
  }
  EXPECT_EQ(LocalToUnix({2026, 12, 24, 12, 0, 0}, kZone), Utc(2026, 12, 24, 4));
  EXPECT_EQ(LocalToUnix({2026, 12, 24, 2, 0, 0}, FixedOffsetZone(-10 * 3600)), Utc(2026, 12, 24, 12));
  EXPECT_EQ(zone.OffsetAt(Utc(2026, 3, 8, 6, 59, 59)), -5 * 3600);
  EXPECT_EQ(zone.OffsetAt(Utc(2026, 3, 8, 7)), -4 * 3600);
  EXPECT_EQ(zone.OffsetAt(Utc(2026, 11, 1, 5, 59, 59)), -4 * 3600);
  EXPECT_EQ(zone.OffsetAt(Utc(2026, 11, 1, 6)), -5 * 3600);
}

TEST(RundownZoneTest, ProgrammesOnDaylightSavingDays) {
  const ZoneYearsLocalZone zone = Eastern();
  const Rundown rundown{{MakeItem(1, 0, 1800, "one"), MakeItem(1, 30, 1800, "half past one"),
                         MakeItem(2, 30, 1800, "half past two"), MakeItem(3, 0, 1800, "three")}};
  // The gap: 2:30 does not exist on 8 March; it starts at 3:00 (7:00 UTC), where "three" starts
  // too; the earlier line keeps it.
  Target got = FindTarget(rundown, Utc(2026, 3, 8, 6, 59), 0, zone);
  ASSERT_TRUE(got.shown && got.next);
  EXPECT_EQ(got.shown->item, 1u);  // 1:30 EST, ended 2:00 EST = 3:00 EDT ... cut at 7:00 UTC
  EXPECT_EQ(got.shown->endUnix, Utc(2026, 3, 8, 7));
  EXPECT_EQ(got.next->item, 2u);
  EXPECT_EQ(got.next->startUnix, Utc(2026, 3, 8, 7));
  EXPECT_EQ(got.next->endUnix, Utc(2026, 3, 8, 7, 30));
  got = FindTarget(rundown, Utc(2026, 3, 8, 7, 40), 0, zone);
  ASSERT_TRUE(got.shown);
  EXPECT_EQ(got.shown->item, 0u);  // "three" skipped that day; tomorrow's "one"
  EXPECT_EQ(got.shown->startUnix, Utc(2026, 3, 9, 5));
  // The fold: 1:00 and 1:30 occur twice on 1 November; each starts at the first.
  got = FindTarget(rundown, Utc(2026, 11, 1, 5, 10), 0, zone);
  ASSERT_TRUE(got.shown && got.next);
  EXPECT_EQ(got.shown->item, 0u);
  EXPECT_EQ(got.shown->startUnix, Utc(2026, 11, 1, 5));
  EXPECT_TRUE(got.onAir);
  EXPECT_EQ(got.next->item, 1u);
  EXPECT_EQ(got.next->startUnix, Utc(2026, 11, 1, 5, 30));
  // 2:30 EST on the fold day: an hour and a half after the second 1:00.
  got = FindTarget(rundown, Utc(2026, 11, 1, 6, 5), 0, zone);
  ASSERT_TRUE(got.shown);
  EXPECT_EQ(got.shown->item, 2u);
  EXPECT_EQ(got.shown->startUnix, Utc(2026, 11, 1, 7, 30));
  EXPECT_EQ(got.shown->day, (CivilTime{2026, 11, 1, 2, 30, 0}));
}

}  // namespace
}  // namespace vantrel::rundown
