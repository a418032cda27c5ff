#include "monitors/placement.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

namespace vantrel {
namespace {

using enum PlacementRadio;
using enum SlotList;

constexpr ScreenSize kFullHd{1920, 1080};

SlotChoices With(std::initializer_list<std::pair<SlotList, ScreenSize>> chosen) {
  SlotChoices slots;
  for (const auto& [list, size] : chosen) slots[static_cast<std::size_t>(list)] = size;
  return slots;
}

// Every slot holds a monitor of a different size, so each formula shows
// which sizes it reads.
const SlotChoices kAllChosen = With({{LeftThird, {1001, 701}},
                                     {LeftSecond, {1002, 702}},
                                     {RightSecond, {1003, 703}},
                                     {RightThird, {1004, 704}},
                                     {Above, {1005, 705}},
                                     {Below, {1006, 706}}});

struct RowCase {
  const char* radio_name;
  PlacementRadio radio;
  int left;
  int top;
};

TEST(ComputeOffsetsTest, EveryRowWithEveryListChosen) {
  const RowCase cases[] = {
      {"RightSecondTop", RightSecondTop, 1920, 0},
      {"RightSecondBottom", RightSecondBottom, 1920, 1080 - 703},
      {"RightThirdTop", RightThirdTop, 1920 + 1003, 0},
      {"RightThirdBottom", RightThirdBottom, 1920 + 1003, 1080 - 704},
      {"LeftSecondTop", LeftSecondTop, -1002, 0},
      {"LeftSecondBottom", LeftSecondBottom, -1002, 1080 - 702},
      {"LeftThirdTop", LeftThirdTop, -1001 - 1002, 0},
      {"LeftThirdBottom", LeftThirdBottom, -1001 - 1002, 1080 - 701},
      {"AboveRight", AboveRight, 1920 - 1005, -705},
      {"AboveLeft", AboveLeft, 0, -705},
      {"BelowLeft", BelowLeft, 0, 1080},
      {"BelowRight", BelowRight, 1920 - 1006, 1080},
  };
  for (const RowCase& c : cases) {
    const PlacementResult result = ComputeOffsets(c.radio, kFullHd, kAllChosen);
    EXPECT_TRUE(result.placed) << c.radio_name;
    EXPECT_EQ(result.message, "") << c.radio_name;
    EXPECT_EQ(result.left, c.left) << c.radio_name;
    EXPECT_EQ(result.top, c.top) << c.radio_name;
  }
}

TEST(ComputeOffsetsTest, WorkedFiguresForAFullHdPrimary) {
  const struct {
    const char* situation;
    PlacementRadio radio;
    SlotChoices slots;
    int left;
    int top;
  } cases[] = {
      {"right second 1280x1024, top", RightSecondTop, With({{RightSecond, {1280, 1024}}}), 1920, 0},
      {"right second 1280x1024, bottom", RightSecondBottom, With({{RightSecond, {1280, 1024}}}), 1920, 56},
      {"left third 1024x768 beyond left second 1280x1024, bottom", LeftThirdBottom,
       With({{LeftSecond, {1280, 1024}}, {LeftThird, {1024, 768}}}), -2304, 312},
      {"above 1280x1024, right edges", AboveRight, With({{Above, {1280, 1024}}}), 640, -1024},
      {"above 1280x1024, left edges", AboveLeft, With({{Above, {1280, 1024}}}), 0, -1024},
  };
  for (const auto& c : cases) {
    const PlacementResult result = ComputeOffsets(c.radio, kFullHd, c.slots);
    ASSERT_TRUE(result.placed) << c.situation;
    EXPECT_EQ(OffsetText(result.left), std::to_string(c.left)) << c.situation;
    EXPECT_EQ(result.left, c.left) << c.situation;
    EXPECT_EQ(result.top, c.top) << c.situation;
  }
}

TEST(ComputeOffsetsTest, ReportsTheFirstMissingListInCheckOrder) {
  const char* const kLeftThird = "请先为‘左边第三块’选择对应的显示器编号";
  const char* const kLeftSecond = "请先为‘左边第二块’选择对应的显示器编号";
  const char* const kRightSecond = "请先为‘右边第二块’选择对应的显示器编号";
  const char* const kRightThird = "请先为‘右边第三块’选择对应的显示器编号";
  const char* const kAbove = "请先为‘上边屏幕’选择对应的显示器编号";
  const char* const kBelow = "请先为‘下边屏幕’选择对应的显示器编号";
  const ScreenSize any{1280, 1024};
  const struct {
    const char* radio_name;
    PlacementRadio radio;
    SlotChoices slots;
    const char* message;
  } cases[] = {
      {"RightSecondTop", RightSecondTop, SlotChoices{}, kRightSecond},
      {"RightSecondBottom", RightSecondBottom, SlotChoices{}, kRightSecond},
      {"RightThirdTop", RightThirdTop, SlotChoices{}, kRightSecond},
      {"RightThirdBottom", RightThirdBottom, SlotChoices{}, kRightSecond},
      {"RightThirdTop, right second chosen", RightThirdTop, With({{RightSecond, any}}), kRightThird},
      {"RightThirdBottom, right second chosen", RightThirdBottom, With({{RightSecond, any}}), kRightThird},
      {"RightThirdBottom, only right third chosen", RightThirdBottom, With({{RightThird, any}}), kRightSecond},
      {"LeftSecondTop", LeftSecondTop, SlotChoices{}, kLeftSecond},
      {"LeftSecondBottom", LeftSecondBottom, SlotChoices{}, kLeftSecond},
      {"LeftThirdTop", LeftThirdTop, SlotChoices{}, kLeftSecond},
      {"LeftThirdBottom", LeftThirdBottom, SlotChoices{}, kLeftSecond},
      {"LeftThirdTop, left second chosen", LeftThirdTop, With({{LeftSecond, any}}), kLeftThird},
      {"LeftThirdBottom, left second chosen", LeftThirdBottom, With({{LeftSecond, any}}), kLeftThird},
      {"LeftThirdBottom, only left third chosen", LeftThirdBottom, With({{LeftThird, any}}), kLeftSecond},
      {"AboveRight", AboveRight, SlotChoices{}, kAbove},
      {"AboveLeft", AboveLeft, SlotChoices{}, kAbove},
      {"BelowLeft", BelowLeft, SlotChoices{}, kBelow},
      {"BelowRight", BelowRight, SlotChoices{}, kBelow},
      // Choices in lists the row does not read do not count.
      {"RightSecondTop, other lists chosen", RightSecondTop,
       With({{LeftThird, any}, {LeftSecond, any}, {RightThird, any}, {Above, any}, {Below, any}}),
       kRightSecond},
      {"AboveLeft, other lists chosen", AboveLeft,
       With({{LeftThird, any}, {LeftSecond, any}, {RightSecond, any}, {RightThird, any}, {Below, any}}),
       kAbove},
      {"BelowLeft, other lists chosen", BelowLeft,
       With({{LeftThird, any}, {LeftSecond, any}, {RightSecond, any}, {RightThird, any}, {Above, any}}),
       kBelow},
  };
  for (const auto& c : cases) {
    const PlacementResult result = ComputeOffsets(c.radio, kFullHd, c.slots);
    EXPECT_FALSE(result.placed) << c.radio_name;
    EXPECT_EQ(result.message, c.message) << c.radio_name;
    EXPECT_EQ(result.left, 0) << c.radio_name;
    EXPECT_EQ(result.top, 0) << c.radio_name;
  }
}

TEST(ComputeOffsetsTest, PrimarySizeServesAsWpAndHp) {
  const SlotChoices slots = With({{RightSecond, {1280, 1024}}, {Below, {1024, 768}}});
  const ScreenSize primary{2560, 1440};
  const PlacementResult right_bottom = ComputeOffsets(RightSecondBottom, primary, slots);
  EXPECT_EQ(right_bottom.left, 2560);
  EXPECT_EQ(right_bottom.top, 1440 - 1024);
  const PlacementResult below_right = ComputeOffsets(BelowRight, primary, slots);
  EXPECT_EQ(below_right.left, 2560 - 1024);
  EXPECT_EQ(below_right.top, 1440);
}

TEST(ComputeOffsetsTest, UnreadableMonitorCountsAsZeroByZero) {
  const SlotChoices zeros = With({{LeftThird, {0, 0}},
                                  {LeftSecond, {0, 0}},
                                  {RightSecond, {0, 0}},
                                  {RightThird, {0, 0}},
                                  {Above, {0, 0}},
                                  {Below, {0, 0}}});
  const PlacementResult bottom = ComputeOffsets(RightThirdBottom, kFullHd, zeros);
  EXPECT_TRUE(bottom.placed);
  EXPECT_EQ(bottom.left, 1920);
  EXPECT_EQ(bottom.top, 1080);
  const PlacementResult above = ComputeOffsets(AboveRight, kFullHd, zeros);
  EXPECT_TRUE(above.placed);
  EXPECT_EQ(above.left, 1920);
  EXPECT_EQ(above.top, 0);

  // An unreadable primary monitor.
  const PlacementResult left = ComputeOffsets(LeftSecondBottom, ScreenSize{}, kAllChosen);
  EXPECT_TRUE(left.placed);
  EXPECT_EQ(left.left, -1002);
  EXPECT_EQ(left.top, -702);
}

TEST(ComputeOffsetsTest, SameMonitorInSeveralLists) {
  const ScreenSize same{1280, 1024};
  const PlacementResult result =
      ComputeOffsets(LeftThirdTop, kFullHd, With({{LeftThird, same}, {LeftSecond, same}}));
  EXPECT_TRUE(result.placed);
  EXPECT_EQ(result.left, -2560);
  EXPECT_EQ(result.top, 0);
}

TEST(ComputeOffsetsTest, AbsurdSizesHeldToTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const struct {
    const char* situation;
    PlacementRadio radio;
    ScreenSize primary;
    SlotChoices slots;
    int left;
    int top;
  } cases[] = {
      {"right third beyond the largest", RightThirdTop, {kMax, 1},
       With({{RightSecond, {kMax, 1}}, {RightThird, {1, 1}}}), kMax, 0},
      {"right third at the very limit", RightThirdTop, {kMax - 1, 1},
       With({{RightSecond, {1, 1}}, {RightThird, {1, 1}}}), kMax, 0},
      {"right third, bottom edges", RightThirdBottom, {1, kMin},
       With({{RightSecond, {1, 1}}, {RightThird, {1, kMax}}}), 2, kMin},
      {"left third beyond the smallest", LeftThirdTop, kFullHd,
       With({{LeftSecond, {kMax, 1}}, {LeftThird, {kMax, 1}}}), kMin, 0},
      {"left second of the smallest width", LeftSecondTop, kFullHd, With({{LeftSecond, {kMin, 1}}}),
       kMax, 0},
      {"left second, bottom edges", LeftSecondBottom, {1, kMax}, With({{LeftSecond, {1, kMin}}}), -1, kMax},
      {"above, right edges", AboveRight, {kMin, 1}, With({{Above, {kMax, kMax}}}), kMin,
       -kMax},
      {"above of the smallest height", AboveLeft, kFullHd, With({{Above, {1, kMin}}}), 0, kMax},
      {"below, right edges", BelowRight, {kMax, kMin}, With({{Below, {kMin, 1}}}), kMax, kMin},
  };
  for (const auto& c : cases) {
    const PlacementResult result = ComputeOffsets(c.radio, c.primary, c.slots);
    ASSERT_TRUE(result.placed) << c.situation;
    EXPECT_EQ(result.left, c.left) << c.situation;
    EXPECT_EQ(result.top, c.top) << c.situation;
  }
}

TEST(MonitorEntryTextTest, NumberThenSize) {
  EXPECT_EQ(MonitorEntryText(2, 1920, 1080), "显示器2-1920*1080");
  EXPECT_EQ(MonitorEntryText(1, 0, 0), "显示器1-0*0");
  EXPECT_EQ(MonitorEntryText(12, 3840, 2160), "显示器12-3840*2160");
}

TEST(MonitorEntryTextTest, HeldAsGbk) {
  // 显示器 in code page 936.
  EXPECT_EQ(MonitorEntryText(1, 800, 600).substr(0, 6), "\xCF\xD4\xCA\xBE\xC6\xF7");
}

TEST(OffsetTextTest, MinusOnlyWhenNegative) {
  EXPECT_EQ(OffsetText(-2304), "-2304");
  EXPECT_EQ(OffsetText(0), "0");
  EXPECT_EQ(OffsetText(1920), "1920");
  EXPECT_EQ(OffsetText(-1), "-1");
}

TEST(MissingChoiceMessageTest, HeldAsGbk) {
  // 请先为 in code page 936.
  EXPECT_EQ(MissingChoiceMessage(LeftThird).substr(0, 6), "\xC7\xEB\xCF\xC8\xCE\xAA");
}

}  // namespace
}  // namespace vantrel
