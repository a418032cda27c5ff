/*
 * Pins down the arithmetic that turns a chosen position around the primary monitor, the primary's
 * size and the sizes picked in six lists into a left and top offset, along with the texts for
 * monitors, offsets and missing choices. The origin is the primary's top left corner, so places to
 * its left or above it come out negative. Table tests fill their slots through With and pass them
 * to ComputeOffsets, which either places the monitor and leaves the message empty, or refuses with
 * a message and zero offsets. The tests share only constants, so their order does not matter.
 */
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

// Expected figures below are worked out from 1920 and 1080, so changing this size breaks the
// tables that rely on it.
constexpr ScreenSize kFullHd{1920, 1080};

// Slots that are not named stay unchosen, which is different from a slot holding 0 by 0. The
// enumerator's value is the index into the slots. If a list is named twice, the later size wins.
SlotChoices With(std::initializer_list<std::pair<SlotList, ScreenSize>> chosen) {
  SlotChoices slots;
  for (const auto& [list, size] : chosen) slots[static_cast<std::size_t>(list)] = size;
  return slots;
}

// Every slot holds a monitor of a different size, so each formula shows
// which sizes it reads.
const SlotChoices kAllChosen = With({{组合框1, {1001, 701}},
                                     {组合框2, {1002, 702}},
                                     {组合框3, {1003, 703}},
                                     {组合框4, {1004, 704}},
                                     {组合框5, {1005, 705}},
                                     {组合框6, {1006, 706}}});

// The name repeats the enumerator as text, because a failed expectation inside the loop would
// otherwise not tell which row it came from.
struct RowCase {
  const char* radio_name;
  PlacementRadio radio;
  int left;
  int top;
};

// Neighbouring slots differ by one pixel, so a formula that reads the wrong slot is off by at
// least one. 单选框3 must give left 1920 + 1003 = 2923 and top 1080 - 704 = 376; taking the height
// from 组合框3 instead would give 377.
TEST(ComputeOffsetsTest, EveryRowWithEveryListChosen) {
  // Left places are the negated sum of the widths up to the far edge, so 单选框7 gives -1001 - 1002 =
  // -2003. Right places start at the primary width. Bottom alignment subtracts the monitor's own
  // height from the primary height.
  const RowCase cases[] = {
      {"单选框1", 单选框1, 1920, 0},
      {"单选框4", 单选框4, 1920, 1080 - 703},
      {"单选框2", 单选框2, 1920 + 1003, 0},
      {"单选框3", 单选框3, 1920 + 1003, 1080 - 704},
      {"单选框8", 单选框8, -1002, 0},
      {"单选框6", 单选框6, -1002, 1080 - 702},
      {"单选框7", 单选框7, -1001 - 1002, 0},
      {"单选框5", 单选框5, -1001 - 1002, 1080 - 701},
      {"单选框10", 单选框10, 1920 - 1005, -705},
      {"单选框9", 单选框9, 0, -705},
      {"单选框12", 单选框12, 0, 1080},
      {"单选框11", 单选框11, 1920 - 1006, 1080},
  };
  for (const RowCase& c : cases) {
    const PlacementResult result = ComputeOffsets(c.radio, kFullHd, kAllChosen);
    EXPECT_TRUE(result.placed) << c.radio_name;
    EXPECT_EQ(result.message, "") << c.radio_name;
    EXPECT_EQ(result.left, c.left) << c.radio_name;
    EXPECT_EQ(result.top, c.top) << c.radio_name;
  }
}

// The third case mixes two monitors: left is -1280 - 1024 = -2304, but top uses only the height of
// the monitor being placed, 1080 - 768 = 312.
TEST(ComputeOffsetsTest, WorkedFiguresForAFullHdPrimary) {
  const struct {
    const char* situation;
    PlacementRadio radio;
    SlotChoices slots;
    int left;
    int top;
  } cases[] = {
      {"right second 1280x1024, top", 单选框1, With({{组合框3, {1280, 1024}}}), 1920, 0},
      {"right second 1280x1024, bottom", 单选框4, With({{组合框3, {1280, 1024}}}), 1920, 56},
      {"left third 1024x768 beyond left second 1280x1024, bottom", 单选框5,
       With({{组合框2, {1280, 1024}}, {组合框1, {1024, 768}}}), -2304, 312},
      {"above 1280x1024, right edges", 单选框10, With({{组合框5, {1280, 1024}}}), 640, -1024},
      {"above 1280x1024, left edges", 单选框9, With({{组合框5, {1280, 1024}}}), 0, -1024},
  };
  for (const auto& c : cases) {
    const PlacementResult result = ComputeOffsets(c.radio, kFullHd, c.slots);
    // ASSERT ends the test here, since offsets of a refused row would only add misleading
    // failures.
    ASSERT_TRUE(result.placed) << c.situation;
    EXPECT_EQ(OffsetText(result.left), std::to_string(c.left)) << c.situation;
    EXPECT_EQ(result.left, c.left) << c.situation;
    EXPECT_EQ(result.top, c.top) << c.situation;
  }
}

// Rows that read two lists check the nearer one first. With nothing chosen, 单选框5 asks for the
// second monitor on the left; once that is set it asks for the third. With only the third chosen
// it still asks for the second.
TEST(ComputeOffsetsTest, ReportsTheFirstMissingListInCheckOrder) {
  const char* const kLeftThird = "请先为‘左边第三块’选择对应的显示器编号";
  const char* const kLeftSecond = "请先为‘左边第二块’选择对应的显示器编号";
  const char* const kRightSecond = "请先为‘右边第二块’选择对应的显示器编号";
  const char* const kRightThird = "请先为‘右边第三块’选择对应的显示器编号";
  const char* const kAbove = "请先为‘上边屏幕’选择对应的显示器编号";
  const char* const kBelow = "请先为‘下边屏幕’选择对应的显示器编号";
  // No expected value depends on this size; only which slots are filled matters.
  const ScreenSize any{1280, 1024};
  const struct {
    const char* radio_name;
    PlacementRadio radio;
    SlotChoices slots;
    const char* message;
  } cases[] = {
      {"单选框1", 单选框1, SlotChoices{}, kRightSecond},
      {"单选框4", 单选框4, SlotChoices{}, kRightSecond},
      {"单选框2", 单选框2, SlotChoices{}, kRightSecond},
      {"单选框3", 单选框3, SlotChoices{}, kRightSecond},
      {"单选框2, right second chosen", 单选框2, With({{组合框3, any}}), kRightThird},
      {"单选框3, right second chosen", 单选框3, With({{组合框3, any}}), kRightThird},
      {"单选框3, only right third chosen", 单选框3, With({{组合框4, any}}), kRightSecond},
      {"单选框8", 单选框8, SlotChoices{}, kLeftSecond},
      {"单选框6", 单选框6, SlotChoices{}, kLeftSecond},
      {"单选框7", 单选框7, SlotChoices{}, kLeftSecond},
      {"单选框5", 单选框5, SlotChoices{}, kLeftSecond},
      {"单选框7, left second chosen", 单选框7, With({{组合框2, any}}), kLeftThird},
      {"单选框5, left second chosen", 单选框5, With({{组合框2, any}}), kLeftThird},
      {"单选框5, only left third chosen", 单选框5, With({{组合框1, any}}), kLeftSecond},
      {"单选框10", 单选框10, SlotChoices{}, kAbove},
      {"单选框9", 单选框9, SlotChoices{}, kAbove},
      {"单选框12", 单选框12, SlotChoices{}, kBelow},
      {"单选框11", 单选框11, SlotChoices{}, kBelow},
      // Choices in lists the row does not read do not count.
      {"单选框1, other lists chosen", 单选框1,
       With({{组合框1, any}, {组合框2, any}, {组合框4, any}, {组合框5, any}, {组合框6, any}}),
       kRightSecond},
      {"单选框9, other lists chosen", 单选框9,
       With({{组合框1, any}, {组合框2, any}, {组合框3, any}, {组合框4, any}, {组合框6, any}}),
       kAbove},
      {"单选框12, other lists chosen", 单选框12,
       With({{组合框1, any}, {组合框2, any}, {组合框3, any}, {组合框4, any}, {组合框5, any}}),
       kBelow},
  };
  for (const auto& c : cases) {
    const PlacementResult result = ComputeOffsets(c.radio, kFullHd, c.slots);
    EXPECT_FALSE(result.placed) << c.radio_name;
    EXPECT_EQ(result.message, c.message) << c.radio_name;
    // A refused row must hand back zeros, not an offset half worked out from the lists that were
    // chosen.
    EXPECT_EQ(result.left, 0) << c.radio_name;
    EXPECT_EQ(result.top, 0) << c.radio_name;
  }
}

// A primary other than Full HD catches a formula with 1920 or 1080 written into it. Here the
// results are 1440 - 1024 = 416 and 2560 - 1024 = 1536.
TEST(ComputeOffsetsTest, PrimarySizeServesAsWpAndHp) {
  const SlotChoices slots = With({{组合框3, {1280, 1024}}, {组合框6, {1024, 768}}});
  const ScreenSize primary{2560, 1440};
  const PlacementResult right_bottom = ComputeOffsets(单选框4, primary, slots);
  EXPECT_EQ(right_bottom.left, 2560);
  EXPECT_EQ(right_bottom.top, 1440 - 1024);
  const PlacementResult below_right = ComputeOffsets(单选框11, primary, slots);
  EXPECT_EQ(below_right.left, 2560 - 1024);
  EXPECT_EQ(below_right.top, 1440);
}

// A slot holding 0 by 0 is still a choice and must be placed, not reported as missing. The zeros
// simply drop out of the sums, as in 1920 + 0 and 1080 - 0.
TEST(ComputeOffsetsTest, UnreadableMonitorCountsAsZeroByZero) {
  const SlotChoices zeros = With({{组合框1, {0, 0}},
                                  {组合框2, {0, 0}},
                                  {组合框3, {0, 0}},
                                  {组合框4, {0, 0}},
                                  {组合框5, {0, 0}},
                                  {组合框6, {0, 0}}});
  const PlacementResult bottom = ComputeOffsets(单选框3, kFullHd, zeros);
  EXPECT_TRUE(bottom.placed);
  EXPECT_EQ(bottom.left, 1920);
  EXPECT_EQ(bottom.top, 1080);
  const PlacementResult above = ComputeOffsets(单选框10, kFullHd, zeros);
  EXPECT_TRUE(above.placed);
  EXPECT_EQ(above.left, 1920);
  EXPECT_EQ(above.top, 0);

  // An unreadable primary monitor.
  const PlacementResult left = ComputeOffsets(单选框6, ScreenSize{}, kAllChosen);
  // The primary height is zero, so bottom alignment gives 0 - 702 = -702. The left offset does not
  // depend on the primary at all.
  EXPECT_TRUE(left.placed);
  EXPECT_EQ(left.left, -1002);
  EXPECT_EQ(left.top, -702);
}

// Repeating a monitor is not refused; its width is counted twice, -1280 - 1280 = -2560.
TEST(ComputeOffsetsTest, SameMonitorInSeveralLists) {
  const ScreenSize same{1280, 1024};
  const PlacementResult result =
      ComputeOffsets(单选框7, kFullHd, With({{组合框1, same}, {组合框2, same}}));
  EXPECT_TRUE(result.placed);
  EXPECT_EQ(result.left, -2560);
  EXPECT_EQ(result.top, 0);
}

// Results outside the int range must stop at its nearer end, because signed overflow is undefined
// in C++. kMax + kMax is held to kMax, while (kMax - 1) + 1 reaches it exactly. Negating kMin
// gives kMax, as its positive counterpart is no int, but -kMax still fits.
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
      {"right third beyond the largest", 单选框2, {kMax, 1},
       With({{组合框3, {kMax, 1}}, {组合框4, {1, 1}}}), kMax, 0},
      {"right third at the very limit", 单选框2, {kMax - 1, 1},
       With({{组合框3, {1, 1}}, {组合框4, {1, 1}}}), kMax, 0},
      {"right third, bottom edges", 单选框3, {1, kMin},
       With({{组合框3, {1, 1}}, {组合框4, {1, kMax}}}), 2, kMin},
      {"left third beyond the smallest", 单选框7, kFullHd,
       With({{组合框2, {kMax, 1}}, {组合框1, {kMax, 1}}}), kMin, 0},
      {"left second of the smallest width", 单选框8, kFullHd, With({{组合框2, {kMin, 1}}}),
       kMax, 0},
      {"left second, bottom edges", 单选框6, {1, kMax}, With({{组合框2, {1, kMin}}}), -1, kMax},
      {"above, right edges", 单选框10, {kMin, 1}, With({{组合框5, {kMax, kMax}}}), kMin,
       -kMax},
      {"above of the smallest height", 单选框9, kFullHd, With({{组合框5, {1, kMin}}}), 0, kMax},
      {"below, right edges", 单选框11, {kMax, kMin}, With({{组合框6, {kMin, 1}}}), kMax, kMin},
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

// The three characters take two bytes each in this encoding, so six bytes cover them. In UTF-8
// they would take nine and the comparison would fail.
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

// Three characters are enough to tell the encoding, so the rest of the message is left out of the
// comparison.
TEST(MissingChoiceMessageTest, HeldAsGbk) {
  // 请先为 in code page 936.
  EXPECT_EQ(MissingChoiceMessage(组合框1).substr(0, 6), "\xC7\xEB\xCF\xC8\xCE\xAA");
}

}  // namespace
}  // namespace vantrel
