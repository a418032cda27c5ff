#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rundown/rundown.h"

namespace vantrel::rundown {
namespace {

// Narrow literals here are GBK (the program's reasons); u8 literals are the UTF-8 fields.
std::string U8(std::u8string_view text) { return {text.begin(), text.end()}; }

Days Weekdays(std::uint8_t mask) { return Days{Days::Kind::Weekdays, mask, 0, 0, 0}; }
Days OnDate(int y, int m, int d) { return Days{Days::Kind::Date, 0, y, m, d}; }

struct GoodCase {
  const char* what;
  std::string start, length, name, days;
  Item expected;
};

TEST(RundownParseItemTest, ReadsGoodFields) {
  const GoodCase cases[] = {
      {"Plain", "12:00:00", "0:29:30", U8(u8"新闻"), "", {43200, 1770, U8(u8"新闻"), {}}},
      {"ShortStartMinutes", " 9:05 ", "90", "", "", {32700, 5400, "", {}}},
      {"OneDigitParts", "9:5:7", "1:2:3", "", "", {32707, 3723, "", {}}},
      {"Midnight", "0:00", "1", "", "", {0, 60, "", {}}},
      {"LastSecondLong", "23:59:59", "25:00:00", "", "", {86399, 90000, "", {}}},
      {"LongestLength", "1:00", "99:59:59", "", "", {3600, 359999, "", {}}},
      {"NameTrimmed", "1:00", "1", U8(u8"\u3000 新闻 \t"), "", {3600, 60, U8(u8"新闻"), {}}},
      {"NameKeepsInnerCommaQuote", "1:00", "1", "a, \"b\"", "", {3600, 60, "a, \"b\"", {}}},
      {"WorkDays", "1:00", "1", "", U8(u8"一二三四五"), {3600, 60, "", Weekdays(0x1F)}},
      {"Weekend", "1:00", "1", "", U8(u8"六日"), {3600, 60, "", Weekdays(0x60)}},
      {"WeekendAnyOrder", "1:00", "1", "", U8(u8"日六"), {3600, 60, "", Weekdays(0x60)}},
      {"SundayTian", "1:00", "1", "", U8(u8"天"), {3600, 60, "", Weekdays(0x40)}},
      {"Repeats", "1:00", "1", "", U8(u8"一一"), {3600, 60, "", Weekdays(0x01)}},
      {"DigitRange", "1:00", "1", "", "1-5", {3600, 60, "", Weekdays(0x1F)}},
      {"DigitList", "1:00", "1", "", "6,7", {3600, 60, "", Weekdays(0x60)}},
      {"DigitMixed", "1:00", "1", "", "1,3-5", {3600, 60, "", Weekdays(0x1D)}},
      {"FullWidthComma", "1:00", "1", "", U8(u8"1，7"), {3600, 60, "", Weekdays(0x41)}},
      {"ChineseRange", "1:00", "1", "", U8(u8"周一至周五"), {3600, 60, "", Weekdays(0x1F)}},
      {"ListWithMarks", "1:00", "1", "", U8(u8"一、三、五"), {3600, 60, "", Weekdays(0x15)}},
      {"EveryDayWord", "1:00", "1", "", U8(u8"每天"), {3600, 60, "", {}}},
      {"DateDash", "1:00", "1", "", "2026-12-24", {3600, 60, "", OnDate(2026, 12, 24)}},
      {"DateSlash", "1:00", "1", "", " 2026/2/8 ", {3600, 60, "", OnDate(2026, 2, 8)}},
      {"LeapDay", "1:00", "1", "", "2028-02-29", {3600, 60, "", OnDate(2028, 2, 29)}},
  };
  for (const GoodCase& c : cases) {
    const ItemOrProblem got = ParseItem(c.start, c.length, c.name, c.days);
    ASSERT_TRUE(got.item.has_value()) << c.what << ": " << got.reason;
    EXPECT_EQ(*got.item, c.expected) << c.what;
    EXPECT_EQ(got.reason, "") << c.what;
  }
}

struct BadCase {
  const char* what;
  std::string start, length, days;
  std::string reason;  // GBK
};

TEST(RundownParseItemTest, RefusesBadFieldsWithTheReason) {
  const BadCase cases[] = {
      {"HourOver", "25:00", "1", "", "开始时间无法识别：25:00"},
      {"Hour24", "24:00:00", "1", "", "开始时间无法识别：24:00:00"},
      {"MinuteOver", "12:60", "1", "", "开始时间无法识别：12:60"},
      {"SecondOver", "12:00:60", "1", "", "开始时间无法识别：12:00:60"},
      {"StartWord", "abc", "1", "", "开始时间无法识别：abc"},
      {"StartEmpty", "", "1", "", "开始时间无法识别"},
      {"StartHourOnly", "12", "1", "", "开始时间无法识别：12"},
      {"StartFourParts", "1:2:3:4", "1", "", "开始时间无法识别：1:2:3:4"},
      {"StartNegative", "-1:00", "1", "", "开始时间无法识别：-1:00"},
      {"StartChinese", U8(u8"十二点"), "1", "", "开始时间无法识别"},
      {"LengthTwoParts", "1:00", "0:29", "", "时长无法识别：0:29"},
      {"LengthWord", "1:00", "x", "", "时长无法识别：x"},
      {"LengthEmpty", "1:00", "", "", "时长无法识别"},
      {"LengthDecimal", "1:00", "1.5", "", "时长无法识别：1.5"},
      {"LengthMinuteOver", "1:00", "0:60:00", "", "时长无法识别：0:60:00"},
      {"LengthZeroMinutes", "1:00", "0", "", "时长不能为零"},
      {"LengthZeroClock", "1:00", "0:00:00", "", "时长不能为零"},
      {"LengthTooLong", "1:00", "100:00:00", "", "时长超过99:59:59：100:00:00"},
      {"MinutesTooLong", "1:00", "6000", "", "时长超过99:59:59：6000"},
      {"NoSuchDay", "1:00", "1", "2026-02-30", "日期不存在：2026-02-30"},
      {"NotLeap", "1:00", "1", "2026-02-29", "日期不存在：2026-02-29"},
      {"NoSuchMonth", "1:00", "1", "2026/13/01", "日期不存在：2026/13/01"},
      {"DateCut", "1:00", "1", "2026-12", "日期无法识别：2026-12"},
      {"DateMixedSeparators", "1:00", "1", "2026-12/24", "日期无法识别：2026-12/24"},
      {"WeekdayEight", "1:00", "1", "8", "日期无法识别：8"},
      {"WeekdayZero", "1:00", "1", "0-5", "日期无法识别：0-5"},
      {"RangeBackwards", "1:00", "1", "5-1", "日期无法识别：5-1"},
      {"RangeOpen", "1:00", "1", "1-", "日期无法识别：1-"},
      {"OnlyComma", "1:00", "1", ",", "日期无法识别：,"},
      {"ChineseWord", "1:00", "1", U8(u8"每周"), "日期无法识别"},
  };
  for (const BadCase& c : cases) {
    const ItemOrProblem got = ParseItem(c.start, c.length, "name", c.days);
    EXPECT_FALSE(got.item.has_value()) << c.what;
    EXPECT_EQ(got.reason, c.reason) << c.what;
  }
}

TEST(RundownParseItemTest, TextsReadBackAsTheSameItem) {
  const Item items[] = {
      {0, 1, "", {}},
      {43200, 1770, U8(u8"新闻"), Weekdays(0x1F)},
      {86399, 359999, "x", Weekdays(0x7F)},
      {3723, 90000, "", Weekdays(0x40)},
      {60, 60, "", OnDate(2026, 12, 24)},
      {60, 60, "", OnDate(987, 1, 2)},
  };
  const std::string texts[][3] = {
      {"0:00:00", "0:00:01", ""},
      {"12:00:00", "0:29:30", U8(u8"一二三四五")},
      {"23:59:59", "99:59:59", U8(u8"一二三四五六日")},
      {"1:02:03", "25:00:00", U8(u8"日")},
      {"0:01:00", "0:01:00", "2026-12-24"},
      {"0:01:00", "0:01:00", "0987-01-02"},
  };
  for (std::size_t i = 0; i < std::size(items); ++i) {
    EXPECT_EQ(StartText(items[i]), texts[i][0]) << i;
    EXPECT_EQ(LengthText(items[i]), texts[i][1]) << i;
    EXPECT_EQ(DaysText(items[i].days), texts[i][2]) << i;
    const ItemOrProblem back =
        ParseItem(StartText(items[i]), LengthText(items[i]), items[i].name, DaysText(items[i].days));
    ASSERT_TRUE(back.item.has_value()) << i << back.reason;
    EXPECT_EQ(*back.item, items[i]) << i;
  }
}

TEST(RundownCheckTest, NamesTheFirstBadLine) {
  struct Case {
    const char* what;
    std::int32_t start, length;
    Days days;
    const char* reason;
  };
  const Case cases[] = {
      {"StartOutOfDay", 86400, 60, {}, "开始时间无法识别"},
      {"NegativeStart", -1, 60, {}, "开始时间无法识别"},
      {"ZeroLength", 0, 0, {}, "时长不能为零"},
      {"NegativeLength", 0, -5, {}, "时长无法识别"},
      {"TooLong", 0, kMaxLengthSeconds + 1, {}, "时长超过99:59:59"},
      {"NoWeekday", 0, 60, Weekdays(0), "日期无法识别"},
      {"NoSuchDate", 0, 60, OnDate(2026, 2, 30), "日期不存在：2026-02-30"},
      {"DateZero", 0, 60, OnDate(0, 0, 0), "日期不存在：0000-00-00"},
  };
  for (const Case& c : cases) {
    Item bad;
    bad.startSecond = c.start;
    bad.lengthSeconds = c.length;
    bad.days = c.days;
    Rundown rundown{{{0, 60, "a", {}}, {60, 60, "b", {}}, bad, bad}};
    const std::optional<LineProblem> problem = CheckRundown(rundown);
    ASSERT_TRUE(problem.has_value()) << c.what;
    EXPECT_EQ(*problem, (LineProblem{4, c.reason})) << c.what;
  }
  EXPECT_EQ(CheckRundown(Rundown{{{0, 60, "a", {}}, {60, 60, "b", OnDate(2028, 2, 29)}}}),
            std::nullopt);
  EXPECT_EQ(CheckRundown(Rundown{}), std::nullopt);
}

struct OverlapCase {
  const char* what;
  std::vector<Item> items;
  std::vector<int> lines;
};

TEST(RundownOverlapTest, FindsTheEarlierItemOfEachPair) {
  const int h = 3600;
  const OverlapCase cases[] = {
      {"BackToBack", {{12 * h, 1800, "a", {}}, {12 * h + 1800, 1800, "b", {}}}, {}},
      {"OneSecondOver", {{12 * h, 1801, "a", {}}, {12 * h + 1800, 1800, "b", {}}}, {2}},
      {"LaterLineStartsFirst", {{13 * h, 60, "a", {}}, {12 * h, 2 * h, "b", {}}}, {3}},
      {"SameStart", {{12 * h, 60, "a", {}}, {12 * h, 60, "b", {}}}, {2}},
      {"AcrossMidnightIntoNextDay",
       {{23 * h + 1800, h, "a", Weekdays(0x01)}, {900, 60, "b", Weekdays(0x02)}}, {2}},
      {"AcrossMidnightOtherDay",
       {{23 * h + 1800, h, "a", Weekdays(0x01)}, {900, 60, "b", Weekdays(0x01)}}, {}},
      {"AcrossMidnightEveryDay", {{23 * h, 2 * h, "a", {}}, {1800, 60, "b", {}}}, {2}},
      {"DifferentWeekdays", {{12 * h, h, "a", Weekdays(0x1F)}, {12 * h, h, "b", Weekdays(0x60)}}, {}},
      {"WeekendOverMonday",
       {{20 * h, 30 * h, "a", Weekdays(0x20)}, {1 * h, 60, "b", Weekdays(0x01)}}, {2}},
      {"DateOnItsWeekday",  // 2026-12-24 is a Thursday
       {{12 * h, h, "a", OnDate(2026, 12, 24)}, {12 * h + 1800, 60, "b", Weekdays(0x08)}}, {2}},
      {"DateOnOtherWeekday",
       {{12 * h, h, "a", OnDate(2026, 12, 24)}, {12 * h + 1800, 60, "b", Weekdays(0x10)}}, {}},
      {"EveryDayOverDate", {{11 * h, 2 * h, "a", {}}, {12 * h, 60, "b", OnDate(2026, 12, 24)}}, {2}},
      {"DatesApart", {{12 * h, h, "a", OnDate(2026, 12, 24)}, {12 * h, h, "b", OnDate(2026, 12, 25)}}, {}},
      {"DatesAcrossMidnight",
       {{23 * h, 2 * h, "a", OnDate(2026, 12, 31)}, {1800, 60, "b", OnDate(2027, 1, 1)}}, {2}},
      {"BadItemsLeftOut", {{12 * h, 0, "a", {}}, {12 * h, h, "b", {}}}, {}},
      {"Chain",
       {{10 * h, 2 * h, "a", {}}, {11 * h, 2 * h, "b", {}}, {12 * h, 2 * h, "c", {}},
        {20 * h, h, "d", {}}},
       {2, 3}},
  };
  for (const OverlapCase& c : cases) {
    EXPECT_EQ(OverlappingLines(Rundown{c.items}), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace vantrel::rundown
