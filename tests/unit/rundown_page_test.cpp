// The "节目单" page without its window: the list's order and marks, what the
// buttons do to the items, and the texts the page shows.
#include "settings/rundown_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

using rundown::Days;
using rundown::Item;
using rundown::Rundown;

std::string U8(std::u8string_view text) { return {reinterpret_cast<const char*>(text.data()), text.size()}; }

Item At(int hour, int minute, int lengthMinutes, std::string name, Days days = {}) {
  return {hour * 3600 + minute * 60, lengthMinutes * 60, std::move(name), days};
}

Days Weekdays(std::uint8_t bits) { return {Days::Kind::Weekdays, bits, 0, 0, 0}; }

// In the order of a file: not by start.
Rundown Day() {
  return {{At(18, 0, 30, U8(u8"晚间新闻")), At(12, 0, 30, U8(u8"午间新闻")),
           At(12, 30, 60, U8(u8"杂志, \"周末\""), Weekdays(0x60)), At(9, 0, 90, "Morning")}};
}

std::vector<std::size_t> ItemsOf(const std::vector<RundownRow>& rows) {
  std::vector<std::size_t> items;
  for (const RundownRow& row : rows) items.push_back(row.item);
  return items;
}

std::vector<std::string> MarksOf(const std::vector<RundownRow>& rows) {
  std::vector<std::string> marks;
  for (const RundownRow& row : rows) marks.push_back(row.mark);
  return marks;
}

TEST(RundownPageTest, RowsAreSortedByStartWithTheItemsTexts) {
  RundownPage page;
  page.Show(Day(), std::nullopt, std::nullopt, "");
  const std::vector<RundownRow> rows = page.Rows();
  ASSERT_EQ(ItemsOf(rows), (std::vector<std::size_t>{3, 1, 2, 0}));
  EXPECT_EQ(rows[0], (RundownRow{3, "", "9:00:00", "1:30:00", "Morning", ""}));
  EXPECT_EQ(rows[2], (RundownRow{2, "", "12:30:00", "1:00:00", U8(u8"杂志, \"周末\""), U8(u8"六日")}));
  EXPECT_EQ(page.RowOf(0), 3u);
  EXPECT_EQ(page.RowOf(3), 0u);
  EXPECT_EQ(page.RowOf(4), std::nullopt);
}

TEST(RundownPageTest, ItemsStartingAtTheSameTimeKeepTheirOrder) {
  RundownPage page;
  page.Show({{At(8, 0, 10, "c", Weekdays(1)), At(7, 0, 10, "a"), At(8, 0, 10, "b", Weekdays(2)),
              At(8, 0, 10, "d")}},
            std::nullopt, std::nullopt, "");
  EXPECT_EQ(ItemsOf(page.Rows()), (std::vector<std::size_t>{1, 0, 2, 3}));
}

TEST(RundownPageTest, TheProgrammeOnAirAndTheNextOneAreMarked) {
  const std::string onAir = U8(u8"播出"), next = U8(u8"下一");
  struct Case {
    std::optional<std::size_t> onAir, next;
    std::vector<std::string> marks;  // by row: 9:00, 12:00, 12:30, 18:00
  } cases[] = {
      {1, 2, {"", onAir, next, ""}},
      {std::nullopt, 0, {"", "", "", next}},  // before the first programme of the day
      {3, std::nullopt, {onAir, "", "", ""}},
      {std::nullopt, std::nullopt, {"", "", "", ""}},
      {7, 9, {"", "", "", ""}},  // indexes the rundown does not have
  };
  for (const Case& c : cases) {
    RundownPage page;
    page.Show(Day(), c.onAir, c.next, "");
    EXPECT_EQ(MarksOf(page.Rows()), c.marks);
  }
}

TEST(RundownPageTest, MarksFollowTheirItemsThroughTheOperatorsChanges) {
  RundownPage page;
  page.Show(Day(), 1, 2, "");
  // An earlier item removed: the items on air and next move up, and keep their marks.
  ASSERT_EQ(page.Remove(0).reason, "");
  ASSERT_EQ(page.Items().items.size(), 3u);
  EXPECT_EQ(MarksOf(page.Rows()), (std::vector<std::string>{"", U8(u8"播出"), U8(u8"下一")}));
  // The owner's new rundown (the clock moved on) marks the page's equal items.
  Rundown moved = Day();
  page.Show(moved, 2, 0, "");
  EXPECT_EQ(page.Items().items.size(), 3u) << "the operator's change was lost";
  EXPECT_EQ(MarksOf(page.Rows()), (std::vector<std::string>{"", "", U8(u8"播出")}));
}

TEST(RundownPageTest, TheOwnersRundownReplacesThePageOnlyWhileItIsUnchanged) {
  RundownPage page;
  page.Show(Day(), std::nullopt, std::nullopt, "");
  EXPECT_FALSE(page.Changed());
  Rundown other{{At(6, 0, 5, "other")}};
  page.Show(other, std::nullopt, std::nullopt, "");
  EXPECT_EQ(page.Items(), other);

  ASSERT_TRUE(page.Add({"7:00", "10", "added", ""}).item);
  EXPECT_TRUE(page.Changed());
  page.Show(Day(), std::nullopt, std::nullopt, "");
  EXPECT_EQ(page.Items().items.size(), 2u);
  EXPECT_EQ(page.Items().items[1].name, "added");

  page.Saved();
  EXPECT_FALSE(page.Changed());
  page.Show(Day(), std::nullopt, std::nullopt, "");
  EXPECT_EQ(page.Items(), Day());
}

TEST(RundownPageTest, AChangeUndoneLeavesThePageUnchanged) {
  RundownPage page;
  page.Show(Day(), std::nullopt, std::nullopt, "");
  const RundownFields before = page.FieldsOf(1);
  ASSERT_TRUE(page.Change(1, {"12:05", "30", "x", ""}).item);
  EXPECT_TRUE(page.Changed());
  ASSERT_TRUE(page.Change(1, before).item);
  EXPECT_FALSE(page.Changed());
  EXPECT_EQ(page.Items(), Day());
}

TEST(RundownPageTest, FieldsFilledFromAnItemReadBackAsTheSameItem) {
  RundownPage page;
  Rundown day = Day();
  day.items.push_back(At(23, 30, 29, "late", {Days::Kind::Date, 0, 2026, 12, 24}));
  day.items.back().lengthSeconds += 30;
  page.Show(day, std::nullopt, std::nullopt, "");
  for (std::size_t i = 0; i < day.items.size(); ++i) {
    const RundownFields fields = page.FieldsOf(i);
    const rundown::ItemOrProblem read =
        rundown::ParseItem(fields.start, fields.length, fields.name, fields.days);
    ASSERT_TRUE(read.item) << i << ": " << read.reason;
    EXPECT_EQ(*read.item, day.items[i]);
  }
  EXPECT_EQ(page.FieldsOf(4), (RundownFields{"23:30:00", "0:29:30", "late", "2026-12-24"}));
  EXPECT_EQ(page.FieldsOf(9), RundownFields{});
}

TEST(RundownPageTest, AddAndChangeRefuseFieldsThatCannotBeReadWithParseItemsReason) {
  struct Case {
    RundownFields fields;
  } cases[] = {
      {{"25:00", "30", "x", ""}},
      {{"12:00", "0", "x", ""}},
      {{"12:00", "abc", "x", ""}},
      {{"12:00", "30", "x", "2026-02-30"}},
      {{"12:00", "30", "x", U8(u8"八")}},
      {{"", "30", "x", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.start + " " + c.fields.length + " " + c.fields.days);
    const std::string reason =
        rundown::ParseItem(c.fields.start, c.fields.length, c.fields.name, c.fields.days).reason;
    ASSERT_FALSE(reason.empty());
    RundownPage page;
    page.Show(Day(), std::nullopt, std::nullopt, "");
    const RundownEdit added = page.Add(c.fields);
    EXPECT_EQ(added.item, std::nullopt);
    EXPECT_EQ(added.reason, reason);
    const RundownEdit changed = page.Change(1, c.fields);
    EXPECT_EQ(changed.item, std::nullopt);
    EXPECT_EQ(changed.reason, reason);
    EXPECT_EQ(page.Items(), Day());
    EXPECT_FALSE(page.Changed());
  }
}

TEST(RundownPageTest, AddAppendsChangeReplacesInPlace) {
  RundownPage page;
  page.Show(Day(), std::nullopt, std::nullopt, "");
  const RundownEdit added = page.Add({"6:30", "0:29:30", U8(u8"早间 新闻"), "1-5"});
  ASSERT_EQ(added.item, 4u);
  EXPECT_EQ(page.Items().items[4], (Item{6 * 3600 + 1800, 29 * 60 + 30, U8(u8"早间 新闻"), Weekdays(0x1F)}));
  EXPECT_EQ(page.RowOf(4), 0u);  // the earliest start: the first row

  const RundownEdit changed = page.Change(0, {"19:00", "45", "late news", ""});
  ASSERT_EQ(changed.item, 0u);
  EXPECT_EQ(page.Items().items[0], At(19, 0, 45, "late news"));
  EXPECT_EQ(page.Items().items.size(), 5u);
  EXPECT_EQ(page.RowOf(0), 4u);  // now the last row
}

TEST(RundownPageTest, ChangeAndDeleteNeedASelectedItem) {
  RundownPage page;
  page.Show(Day(), std::nullopt, std::nullopt, "");
  for (std::optional<std::size_t> item : {std::optional<std::size_t>{}, std::optional<std::size_t>{4}}) {
    EXPECT_EQ(page.Change(item, {"12:00", "30", "", ""}).item, std::nullopt);
    EXPECT_NE(page.Change(item, {"12:00", "30", "", ""}).reason, "");
    EXPECT_EQ(page.Remove(item).item, std::nullopt);
    EXPECT_NE(page.Remove(item).reason, "");
  }
  EXPECT_EQ(page.Items(), Day());
}

TEST(RundownPageTest, DeleteLeavesTheNextRowSelected) {
  // Rows: 9:00 (item 3), 12:00 (1), 12:30 (2), 18:00 (0).
  struct Case {
    std::size_t removed;
    std::optional<std::size_t> selected;  // as an index after the removal
    std::string selectedName;
  } cases[] = {
      {3, 1, U8(u8"午间新闻")},   // the first row: the next one, its index unchanged
      {1, 1, U8(u8"杂志, \"周末\"")},  // a middle row: the next, moved up an index
      {0, 1, U8(u8"杂志, \"周末\"")},  // the last row: the one before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    RundownPage page;
    page.Show(Day(), std::nullopt, std::nullopt, "");
    const RundownEdit removed = page.Remove(c.removed);
    EXPECT_EQ(removed.reason, "");
    ASSERT_EQ(removed.item, c.selected);
    EXPECT_EQ(page.Items().items[*removed.item].name, c.selectedName);
    EXPECT_EQ(page.Items().items.size(), 3u);
    EXPECT_TRUE(page.Changed());
  }
  RundownPage single;
  single.Show({{At(1, 0, 1, "only")}}, std::nullopt, std::nullopt, "");
  const RundownEdit removed = single.Remove(0);
  EXPECT_EQ(removed.item, std::nullopt);
  EXPECT_EQ(removed.reason, "");
  EXPECT_TRUE(single.Items().items.empty());
}

TEST(RundownPageTest, ImportReplacesTheItems) {
  RundownPage page;
  page.Show(Day(), 0, 1, "");
  const Rundown imported{{At(5, 0, 10, "a"), At(4, 0, 10, "b")}};
  page.Import(imported);
  EXPECT_EQ(page.Items(), imported);
  EXPECT_TRUE(page.Changed());
  EXPECT_EQ(ItemsOf(page.Rows()), (std::vector<std::size_t>{1, 0}));
}

TEST(RundownPageTest, TheStatusLineSaysWhyAndWarnsOfOverlaps) {
  RundownPage page;
  page.Show(Day(), std::nullopt, std::nullopt, "");
  EXPECT_EQ(page.StatusText(), "共4个节目。");
  page.Show({}, std::nullopt, std::nullopt, "");
  EXPECT_EQ(page.StatusText(), "节目单为空。");
  page.Show(Day(), std::nullopt, std::nullopt, "节目单.csv 正被其他程序占用，仍使用上次读到的节目单。");
  EXPECT_EQ(page.StatusText(), "节目单.csv 正被其他程序占用，仍使用上次读到的节目单。\r\n共4个节目。");

  // 12:00 for an hour runs into 12:30 every day; 18:00 is clear.
  const Rundown overlapping{{At(18, 0, 30, "a"), At(12, 0, 60, "b"), At(12, 30, 10, "c")}};
  ASSERT_EQ(rundown::OverlappingLines(overlapping), (std::vector<int>{3}));
  page.Show(overlapping, std::nullopt, std::nullopt, "");
  EXPECT_EQ(page.StatusText(), "共3个节目。注意：第3行（12:00:00）与后一节目时间重叠。");
  page.Show(overlapping, std::nullopt, std::nullopt, "第5行：时长无法识别");
  EXPECT_EQ(page.StatusText(),
            "第5行：时长无法识别\r\n共3个节目。注意：第3行（12:00:00）与后一节目时间重叠。");

  ASSERT_TRUE(page.Remove(1).reason.empty());
  EXPECT_EQ(page.StatusText(), "第5行：时长无法识别\r\n共2个节目（已修改，保存后生效）。");
}

TEST(RundownRefusalTest, NamesTheLineTheStartAndTheReason) {
  const Rundown day = Day();
  EXPECT_EQ(RundownRefusal(day, {3, "时长不能为零"}), "节目单第3行（12:00:00）：时长不能为零");
  EXPECT_EQ(RundownRefusal(day, {9, "日期不存在"}), "节目单第9行：日期不存在");
}

TEST(ImportReportTest, NamesEachLineThatCouldNotBeRead) {
  EXPECT_EQ(ImportReport(3, {}), "已导入3个节目。");
  EXPECT_EQ(ImportReport(2, {{4, "开始时间无法识别：25:00"}, {7, "时长不能为零"}}),
            "已导入2个节目。\r\n以下2行无法读取，未导入：\r\n第4行：开始时间无法识别：25:00\r\n第7行：时长不能为零");
  std::vector<rundown::LineProblem> many;
  for (int line = 2; line < 15; ++line) many.push_back({line, "x"});
  const std::string report = ImportReport(0, many, 2);
  EXPECT_EQ(report, "已导入0个节目。\r\n以下13行无法读取，未导入：\r\n第2行：x\r\n第3行：x\r\n……另有11行");
}

}  // namespace
}  // namespace vantrel
