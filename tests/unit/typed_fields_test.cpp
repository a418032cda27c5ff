#include "settings/typed_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// GBK full-width characters, as a Chinese input method types them.
#define FW_0 "\xA3\xB0"
#define FW_2 "\xA3\xB2"
#define FW_5 "\xA3\xB5"
#define FW_9 "\xA3\xB9"
#define FW_SPACE "\xA1\xA1"
#define FW_MINUS "\xA3\xAD"
#define FW_PLUS "\xA3\xAB"

TEST(NormaliseNumberTextTest, ReadsFullWidthDigitsAndDropsSurroundingSpaces) {
  const struct {
    const char* typed;
    const char* read;
  } cases[] = {
      {"20", "20"},
      {FW_2 FW_0, "20"},
      {FW_0 FW_5, "05"},
      {FW_9, "9"},
      {"1" FW_5, "15"},
      {" 20 ", "20"},
      {"\t8\t", "8"},
      {FW_SPACE "20" FW_SPACE, "20"},
      {FW_SPACE " " FW_2 FW_0 " " FW_SPACE, "20"},
      {FW_MINUS "5", "-5"},
      {FW_PLUS "5", "+5"},
      {"", ""},
      {"   ", ""},
      {FW_SPACE, ""},
      // Spaces between digits and other characters stay: such a text is no number.
      {"2 0", "2 0"},
      {FW_2 FW_SPACE FW_0, "2" FW_SPACE "0"},
      {"abc", "abc"},
      {"\xD6\xD0", "\xD6\xD0"},  // 中
      {"20"
       "\xD6\xD0",
       "20"
       "\xD6\xD0"},
      // A trail byte A3 followed by B0 is part of the characters around it,
      // never a full-width digit: 汇 (BB E3) then 靶 (B0 D0).
      {"\xBB\xE3\xB0\xD0", "\xBB\xE3\xB0\xD0"},
      // Full-width punctuation other than the signs stays as it is: ． (A3AE).
      {"1\xA3\xAE"
       "5",
       "1\xA3\xAE"
       "5"},
      // A lead byte cut off at the end is kept.
      {"5\xA3", "5\xA3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseNumberText(c.typed), c.read) << testing::PrintToString(c.typed);
  }
}

TEST(ReadWholeNumberTest, TakesDigitsWithinTheBoundOnly) {
  const struct {
    const char* typed;
    int highest;
    std::optional<int> value;
  } cases[] = {
      {"0", 23, 0},
      {"23", 23, 23},
      {"08", 23, 8},
      {"007", 59, 7},
      {FW_2 FW_0, 23, 20},
      {" 9 ", 59, 9},
      {"1440", 1440, 1440},
      {"86400", 86400, 86400},
      {"24", 23, std::nullopt},
      {"1441", 1440, std::nullopt},
      {"99999999999999999999", 86400, std::nullopt},
      {"", 23, std::nullopt},
      {" ", 23, std::nullopt},
      {FW_SPACE, 23, std::nullopt},
      {"-1", 23, std::nullopt},
      {FW_MINUS "5", 1440, std::nullopt},
      {"+5", 1440, std::nullopt},
      {"90.5", 1440, std::nullopt},
      {"2 0", 23, std::nullopt},
      {"12abc", 23, std::nullopt},
      {"abc", 23, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadWholeNumber(c.typed, c.highest), c.value) << testing::PrintToString(c.typed);
  }
}

ScheduleTexts Usable() {
  ScheduleTexts texts;
  texts.year = 2030;
  texts.month = 5;
  texts.day = 1;
  texts.start = {"8", "30", "0"};
  texts.programmeMinutes = "60";
  texts.resetWait = "5";
  return texts;
}

TEST(CheckScheduleFieldsTest, AcceptsWhatTheClockCanUse) {
  const struct {
    const char* what;
    void (*change)(ScheduleTexts&);
  } cases[] = {
      {"as set", [](ScheduleTexts&) {}},
      {"leading zeros",
       [](ScheduleTexts& t) {
         t.start = {"08", "05", "00"};
       }},
      {"full-width hour", [](ScheduleTexts& t) { t.start.hour = FW_2 FW_0; }},
      {"spaces around", [](ScheduleTexts& t) { t.start.minute = " 30" FW_SPACE; }},
      {"last second of the day",
       [](ScheduleTexts& t) {
         t.start = {"23", "59", "59"};
       }},
      {"no length", [](ScheduleTexts& t) { t.programmeMinutes = "0"; }},
      {"a day long", [](ScheduleTexts& t) { t.programmeMinutes = "1440"; }},
      {"a week long", [](ScheduleTexts& t) { t.programmeMinutes = "10080"; }},
      {"full-width length", [](ScheduleTexts& t) { t.programmeMinutes = FW_9 FW_0; }},
      {"no wait", [](ScheduleTexts& t) { t.resetWait = "0"; }},
      // A file without [自动化]: the wait is empty and the move off.
      {"empty wait with the move off", [](ScheduleTexts& t) { t.resetWait = ""; }},
      {"spaces for the wait with the move off",
       [](ScheduleTexts& t) { t.resetWait = " " FW_SPACE; }},
      {"a wait with the move on",
       [](ScheduleTexts& t) {
         t.resetWait = "60";
         t.autoReset = true;
       }},
      {"a day's wait", [](ScheduleTexts& t) { t.resetWait = "86400"; }},
      {"leap day",
       [](ScheduleTexts& t) {
         t.year = 2024;
         t.month = 2;
         t.day = 29;
       }},
      {"the earliest day",
       [](ScheduleTexts& t) {
         t.year = 1899;
         t.month = 12;
         t.day = 30;
         t.start = {"0", "0", "0"};
       }},
  };
  for (const auto& c : cases) {
    ScheduleTexts texts = Usable();
    c.change(texts);
    const std::optional<FieldProblem> problem = CheckScheduleFields(texts);
    EXPECT_FALSE(problem) << c.what << ": " << problem->message;
  }
}

TEST(CheckScheduleFieldsTest, RefusesWhatTheClockCannotUseNamingTheField) {
  const struct {
    const char* what;
    void (*change)(ScheduleTexts&);
    ScheduleField field;
    const char* message;
  } cases[] = {
      {"emptied hour", [](ScheduleTexts& t) { t.start.hour = ""; }, ScheduleField::StartHour,
       "开播时间的小时无法识别：请输入0到23之间的数字。"},
      {"a space for the hour", [](ScheduleTexts& t) { t.start.hour = " "; },
       ScheduleField::StartHour, "开播时间的小时无法识别：请输入0到23之间的数字。"},
      {"letters in the minute", [](ScheduleTexts& t) { t.start.minute = "3o"; },
       ScheduleField::StartMinute, "开播时间的分钟无法识别：请输入0到59之间的数字。"},
      {"full-width space for the second", [](ScheduleTexts& t) { t.start.second = FW_SPACE; },
       ScheduleField::StartSecond, "开播时间的秒无法识别：请输入0到59之间的数字。"},
      {"60 seconds", [](ScheduleTexts& t) { t.start.second = "60"; }, ScheduleField::StartSecond,
       "开播时间的秒无法识别：请输入0到59之间的数字。"},
      {"empty length", [](ScheduleTexts& t) { t.programmeMinutes = ""; },
       ScheduleField::ProgrammeMinutes, "节目时长无法识别：请输入0到10080之间的整数分钟数。"},
      {"negative length", [](ScheduleTexts& t) { t.programmeMinutes = "-30"; },
       ScheduleField::ProgrammeMinutes, "节目时长无法识别：请输入0到10080之间的整数分钟数。"},
      {"fractional length", [](ScheduleTexts& t) { t.programmeMinutes = "90.5"; },
       ScheduleField::ProgrammeMinutes, "节目时长无法识别：请输入0到10080之间的整数分钟数。"},
      {"over a week long", [](ScheduleTexts& t) { t.programmeMinutes = "10081"; },
       ScheduleField::ProgrammeMinutes, "节目时长无法识别：请输入0到10080之间的整数分钟数。"},
      {"absurd length", [](ScheduleTexts& t) { t.programmeMinutes = "99999999999"; },
       ScheduleField::ProgrammeMinutes, "节目时长无法识别：请输入0到10080之间的整数分钟数。"},
      {"empty wait with the move on",
       [](ScheduleTexts& t) {
         t.resetWait = "";
         t.autoReset = true;
       },
       ScheduleField::ResetWait, "自动重置等待时间无法识别：请输入0到86400之间的整数秒数。"},
      {"a space for the wait with the move on",
       [](ScheduleTexts& t) {
         t.resetWait = FW_SPACE;
         t.autoReset = true;
       },
       ScheduleField::ResetWait, "自动重置等待时间无法识别：请输入0到86400之间的整数秒数。"},
      // Typed wrong is wrong whether the move is on or not.
      {"letters for the wait with the move off", [](ScheduleTexts& t) { t.resetWait = "abc"; },
       ScheduleField::ResetWait, "自动重置等待时间无法识别：请输入0到86400之间的整数秒数。"},
      {"negative wait", [](ScheduleTexts& t) { t.resetWait = "-1"; }, ScheduleField::ResetWait,
       "自动重置等待时间无法识别：请输入0到86400之间的整数秒数。"},
      {"over a day's wait", [](ScheduleTexts& t) { t.resetWait = "86401"; },
       ScheduleField::ResetWait, "自动重置等待时间无法识别：请输入0到86400之间的整数秒数。"},
      // The first field in page order is named when several are wrong.
      {"hour and length",
       [](ScheduleTexts& t) {
         t.start.hour = "";
         t.programmeMinutes = "";
       },
       ScheduleField::StartHour, "开播时间的小时无法识别：请输入0到23之间的数字。"},
      {"minute and wait",
       [](ScheduleTexts& t) {
         t.start.minute = "x";
         t.resetWait = "x";
       },
       ScheduleField::StartMinute, "开播时间的分钟无法识别：请输入0到59之间的数字。"},
      // A date no calendar has (never from the date picker) does not read back.
      {"30 February",
       [](ScheduleTexts& t) {
         t.month = 2;
         t.day = 30;
       },
       ScheduleField::StartHour, "开播时间无法识别：请检查日期和时、分、秒。"},
  };
  for (const auto& c : cases) {
    ScheduleTexts texts = Usable();
    c.change(texts);
    const std::optional<FieldProblem> problem = CheckScheduleFields(texts);
    ASSERT_TRUE(problem) << c.what;
    EXPECT_EQ(problem->field, c.field) << c.what;
    EXPECT_EQ(problem->message, c.message) << c.what;
  }
}

TEST(ReadOffsetTest, TakesWholeNumbersWithinTheDesktopsReach) {
  const struct {
    const char* typed;
    std::optional<int> value;
  } cases[] = {
      {"0", 0},
      {"1920", 1920},
      {"-1920", -1920},
      {"-1080", -1080},
      {"0010", 10},
      {"-0", 0},
      {"32767", 32767},
      {"-32768", -32768},
      {FW_MINUS FW_2 FW_0, -20},
      {" -5 ", -5},
      {FW_SPACE "1" FW_9 "2" FW_0 FW_SPACE, 1920},
      {"32768", std::nullopt},
      {"-32769", std::nullopt},
      {"19200000000", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"--5", std::nullopt},
      {"+5", std::nullopt},
      {"5-", std::nullopt},
      {"12.5", std::nullopt},
      {"1 920", std::nullopt},
      {"0x10", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadOffset(c.typed), c.value) << testing::PrintToString(c.typed);
  }
}

TEST(CheckOffsetFieldsTest, RefusesAnOffsetTheClockCannotTakeNamingIt) {
  constexpr const char* kLeft = "手动偏移的左边无法识别：请输入-32768到32767之间的整数。";
  constexpr const char* kTop = "手动偏移的顶边无法识别：请输入-32768到32767之间的整数。";
  const struct {
    const char* left;
    const char* top;
    std::optional<ScheduleField> field;  // none: taken
    const char* message;
  } cases[] = {
      {"0", "0", std::nullopt, ""},
      {"-1920", "-1080", std::nullopt, ""},
      {"3840", "2160", std::nullopt, ""},
      {FW_MINUS "1920", " 0 ", std::nullopt, ""},
      {"", "0", ScheduleField::OffsetLeft, kLeft},
      {"abc", "0", ScheduleField::OffsetLeft, kLeft},
      {"1920.5", "0", ScheduleField::OffsetLeft, kLeft},
      {"99999", "0", ScheduleField::OffsetLeft, kLeft},
      {"0", "", ScheduleField::OffsetTop, kTop},
      {"0", "-40000", ScheduleField::OffsetTop, kTop},
      {"0", "+10", ScheduleField::OffsetTop, kTop},
      // The left edge is named first when both are wrong.
      {"x", "y", ScheduleField::OffsetLeft, kLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.left) + " " + testing::PrintToString(c.top));
    const std::optional<FieldProblem> problem = CheckOffsetFields(c.left, c.top);
    ASSERT_EQ(problem.has_value(), c.field.has_value()) << (problem ? problem->message : "");
    if (!problem) continue;
    EXPECT_EQ(problem->field, *c.field);
    EXPECT_EQ(problem->message, c.message);
  }
}

TEST(WithoutKeysLeftEmptyTest, LeavesOutOnlyKeysEmptyBeforeAndAfter) {
  Settings lacking;  // a file without [自动化]: both keys read as empty
  lacking.StartTime = "2030/5/1/8/30/0";
  lacking.ProgrammeMinutes = "60";
  lacking.MonitorNumber = "1";
  lacking.OffsetLeft = "0";
  lacking.OffsetTop = "0";
  lacking.TextMargin = "10";
  lacking.DigitMargin = "30";
  lacking.FontSize = "300";
  Settings had = lacking;
  had.AutoReset = "假";
  had.ResetWaitSeconds = "60";
  const struct {
    const char* what;
    const Settings* before;
    std::string autoReset, wait;    // as the save has them
    std::vector<std::string> keys;  // the automation keys written
  } cases[] = {
      {"lacking, left off and empty", &lacking, "", "", {}},
      {"lacking, a wait typed", &lacking, "", "30", {"等待时间"}},
      {"lacking, the move ticked", &lacking, "真", "30", {"自动重置", "等待时间"}},
      {"lacking, the move ticked, no wait", &lacking, "真", "", {"自动重置"}},
      {"had them, the wait emptied", &had, "假", "", {"自动重置", "等待时间"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings after = *c.before;
    after.AutoReset = c.autoReset;
    after.ResetWaitSeconds = c.wait;
    const std::vector<ProfileWrite> all = SaveWrites(after);
    const std::vector<ProfileWrite> kept = WithoutKeysLeftEmpty(all, *c.before);
    std::vector<std::string> automation;
    for (const ProfileWrite& w : kept) {
      if (w.section == kAutomationSection) automation.emplace_back(w.key);
    }
    EXPECT_EQ(automation, c.keys);
    // Every other key is written as before, in its order.
    std::vector<ProfileWrite> others = all;
    std::erase_if(others, [](const ProfileWrite& w) { return w.section == kAutomationSection; });
    std::vector<ProfileWrite> keptOthers = kept;
    std::erase_if(keptOthers,
                  [](const ProfileWrite& w) { return w.section == kAutomationSection; });
    EXPECT_EQ(keptOthers, others);
  }
}

}  // namespace
}  // namespace vantrel
