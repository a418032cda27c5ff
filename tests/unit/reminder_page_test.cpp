/*
 * Tests how reminder thresholds typed as text are accepted, how the first unusable one is reported
 * and how a threshold is previewed as a clock time, calling each function on plain strings with no
 * shared state.
 */
#include "settings/reminder_page.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Empty text counts as usable. Nine digits are accepted and ten refused, although 1000000000 would
// still fit a 32-bit int.
TEST(IsUsableSecondsTest, WholeNumbersFromZeroOnly) {
  struct Case {
    const char* text;
    bool usable;
  } cases[] = {
      {"", true},          {"0", true},           {"10", true},   {"007", true},
      {"999999999", true}, {"1000000000", false}, {"-5", false},  {"+5", false},
      {"4.5", false},      {"10 ", false},        {" 10", false}, {"abc", false},
      {"１０", false},     {"1e3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUsableSeconds(c.text), c.usable) << "\"" << c.text << "\"";
  }
}

TEST(ReminderSecondsProblemTest, NamesTheFirstFieldTheClockCannotUse) {
  EXPECT_EQ(ReminderSecondsProblem("40", "20", "10"), std::nullopt);
  EXPECT_EQ(ReminderSecondsProblem("", "", ""), std::nullopt);
  struct Case {
    const char *warning, *danger, *blink, *named, *text;
  } cases[] = {
      {"-40", "20", "10", "结束预警秒数", "-40"},
      {"40", "2.5", "10", "结束危险秒数", "2.5"},
      {"40", "20", "ten", "闪烁秒数", "ten"},
      {"x", "y", "z", "结束预警秒数", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const std::optional<std::string> problem = ReminderSecondsProblem(c.warning, c.danger, c.blink);
    ASSERT_TRUE(problem.has_value());
    // A backward search from position 0 can match only at the very start, so this checks what the
    // message begins with.
    EXPECT_EQ(problem->rfind(c.named, 0), 0u) << *problem;
    EXPECT_NE(problem->find(std::string("“") + c.text + "”"), std::string::npos) << *problem;
  }
}

// Empty, zero and negative input all give dashes instead of a time.
TEST(PreviewTimeTest, TheThresholdAsTheClockShowsIt) {
  EXPECT_EQ(PreviewTime("40"), "00:00:40");
  EXPECT_EQ(PreviewTime("90"), "00:01:30");
  EXPECT_EQ(PreviewTime("3600"), "01:00:00");
  EXPECT_EQ(PreviewTime(""), "--:--:--");
  EXPECT_EQ(PreviewTime("0"), "--:--:--");
  EXPECT_EQ(PreviewTime("-3"), "--:--:--");
}

}  // namespace
}  // namespace vantrel
