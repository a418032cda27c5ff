#include "settings/start_time.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vantrel {

// Found by argument-dependent lookup, so it lives beside TimeFields.
void PrintTo(const TimeFields& fields, std::ostream* os) {
  *os << "{\"" << fields.hour << "\", \"" << fields.minute << "\", \"" << fields.second << "\"}";
}

namespace {

TEST(WrapTimeFieldsTest, ReplacesOutOfRangeValues) {
  const struct {
    const char* what;
    TimeFields typed;
    TimeFields wrapped;
  } cases[] = {
      {"75 minutes", {"8", "75", "0"}, {"8", "0", "0"}},
      {"60 minutes", {"8", "60", "0"}, {"8", "0", "0"}},
      {"-5 minutes", {"8", "-5", "0"}, {"8", "59", "0"}},
      {"24 hours", {"24", "30", "0"}, {"0", "30", "0"}},
      {"99 hours", {"99", "30", "0"}, {"0", "30", "0"}},
      {"-1 hour", {"-1", "30", "0"}, {"23", "30", "0"}},
      {"60 seconds", {"8", "30", "60"}, {"8", "30", "0"}},
      {"-1 second", {"8", "30", "-1"}, {"8", "30", "59"}},
      {"all three at once", {"25", "-7", "61"}, {"0", "59", "0"}},
      // A number followed by other text reads as its leading number.
      {"75 and text", {"8", "75x", "0"}, {"8", "0", "0"}},
  };
  for (const auto& c : cases) {
    TimeFields fields = c.typed;
    EXPECT_TRUE(WrapTimeFields(fields)) << c.what;
    EXPECT_EQ(fields, c.wrapped) << c.what;
  }
}

TEST(WrapTimeFieldsTest, LeavesInRangeAndNonNumericTextAsTyped) {
  const TimeFields cases[] = {
      {"0", "0", "0"}, {"23", "59", "59"}, {"08", "05", "09"},
      {"", "", ""},    {"abc", "x", " "},  {"-0", "+5", "007"},
  };
  for (const TimeFields& typed : cases) {
    TimeFields fields = typed;
    EXPECT_FALSE(WrapTimeFields(fields)) << testing::PrintToString(typed);
    EXPECT_EQ(fields, typed);
  }
}

TEST(WrapTimeFieldsTest, SettlesAfterOneRun) {
  // The window recomposes on every text change, its own replacements
  // included; the run they cause must change nothing more.
  const TimeFields cases[] = {
      {"24", "60", "60"},
      {"-1", "-1", "-1"},
      {"100", "-100", "75"},
      {"8", "30", "0"},
  };
  for (const TimeFields& typed : cases) {
    TimeFields fields = typed;
    WrapTimeFields(fields);
    const TimeFields once = fields;
    const std::string composed = ComposeStartText(2024, 5, 1, fields);
    EXPECT_FALSE(WrapTimeFields(fields)) << testing::PrintToString(typed);
    EXPECT_EQ(fields, once);
    EXPECT_EQ(ComposeStartText(2024, 5, 1, fields), composed);
  }
}

TEST(ComposeStartTextTest, CopiesFieldTextsAsTyped) {
  const struct {
    TimeFields fields;
    const char* composed;
  } cases[] = {
      {{"8", "30", "0"}, "2024/5/1/8/30/0"}, {{"08", "30", "0"}, "2024/5/1/08/30/0"},
      {{"8", "", "0"}, "2024/5/1/8//0"},     {{"abc", "30", "0"}, "2024/5/1/abc/30/0"},
      {{"", "", ""}, "2024/5/1///"},
  };
  for (const auto& c : cases) EXPECT_EQ(ComposeStartText(2024, 5, 1, c.fields), c.composed);
}

TEST(ComposeStartTextTest, DateWithoutLeadingZeros) {
  const TimeFields fields{"23", "59", "59"};
  EXPECT_EQ(ComposeStartText(2024, 12, 31, fields), "2024/12/31/23/59/59");
  EXPECT_EQ(ComposeStartText(2025, 1, 9, fields), "2025/1/9/23/59/59");
}

TEST(SteppedFieldTextTest, AddsTheStepToTheLeadingNumber) {
  const struct {
    const char* text;
    int step;
    const char* stepped;
  } cases[] = {
      {"59", 1, "60"}, {"0", -1, "-1"}, {"abc", 1, "1"},   {"", -1, "-1"},
      {"08", 1, "9"},  {"9", -1, "8"},  {"12ab", 1, "13"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SteppedFieldText(c.text, c.step), c.stepped) << c.text << " " << c.step;
  }
}

TEST(SteppedFieldTextTest, SpinnerThenWrapTouchesOnlyItsField) {
  TimeFields fields{"8", "30", "59"};
  fields.second = SteppedFieldText(fields.second, 1);
  WrapTimeFields(fields);
  EXPECT_EQ(fields, (TimeFields{"8", "30", "0"}));

  fields = {"0", "30", "15"};
  fields.hour = SteppedFieldText(fields.hour, -1);
  WrapTimeFields(fields);
  EXPECT_EQ(fields, (TimeFields{"23", "30", "15"}));

  fields = {"8", "0", "15"};
  fields.minute = SteppedFieldText(fields.minute, -1);
  WrapTimeFields(fields);
  EXPECT_EQ(fields, (TimeFields{"8", "59", "15"}));

  fields = {"8", "abc", "15"};
  fields.minute = SteppedFieldText(fields.minute, 1);
  WrapTimeFields(fields);
  EXPECT_EQ(fields, (TimeFields{"8", "1", "15"}));
  EXPECT_EQ(ComposeStartText(2024, 5, 1, fields), "2024/5/1/8/1/15");
}

}  // namespace
}  // namespace vantrel
