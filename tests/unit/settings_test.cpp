#include "config/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/profile.h"

namespace vantrel {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(TextToIntTest, ReadsTheLeadingInteger) {
  const std::pair<std::string_view, std::int32_t> cases[] = {
      {"", 0},
      {"0", 0},
      {"42", 42},
      {"-1920", -1920},
      {"+7", 7},
      {"-0", 0},
      {"007", 7},
      {"90.5", 90},
      {"12abc", 12},
      {"3 4", 3},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"- 3", 0},
      {"+-3", 0},
      {"--3", 0},
      {" 12", 12},
      {"\t\r\n-3", -3},
      {"   ", 0},
      {"１２", 0},  // full-width digits are no digits
      {"真", 0},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"99999999999999999999999999", kMax},
      {"-99999999999999999999999999", kMin},
      {"000000000000000000000000001", 1},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(TextToInt(text), expected) << "text: \"" << text << "\"";
  }
}

TEST(FlagTest, OnlyTheExactTextCountsAsOn) {
  EXPECT_TRUE(IsFlagOn("真"));
  for (std::string_view text : {"", "假", "true", "TRUE", "1", " 真", "真 ", "真真"}) {
    EXPECT_FALSE(IsFlagOn(text)) << "text: \"" << text << "\"";
  }
  EXPECT_EQ(FlagText(true), "真");
  EXPECT_FALSE(IsFlagOn(FlagText(false)));
}

TEST(LoadSettingsFromTest, ReadsEveryKeyOnceInStartUpOrder) {
  std::vector<std::pair<std::string, std::string>> reads;
  LoadSettingsFrom([&](std::string_view section, std::string_view key) {
    reads.emplace_back(section, key);
    return std::string();
  });
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"配置项", "开播时间"},   {"配置项", "节目时长"},       {"显示区域", "显示器"},
      {"显示区域", "左边"},     {"显示区域", "顶边"},         {"自动化", "自动重置"},
      {"自动化", "等待时间"},   {"显示区域", "文字边距微调"}, {"显示区域", "数字边距微调"},
      {"显示区域", "字体大小"}, {"提醒", "结束预警秒数"},     {"提醒", "结束危险秒数"},
      {"提醒", "闪烁秒数"},     {"提醒", "超时显示"},         {"提醒", "同步指示"},
      {"显示区域", "显示节目名称"},
  };
  EXPECT_EQ(reads, expected);
}

TEST(LoadSettingsFromTest, KeepsTextsVerbatim) {
  const std::string file =
      "[配置项]\r\n开播时间=2024/05/01/08/30/00\r\n节目时长=90.5\r\n"
      "[显示区域]\r\n显示器=02\r\n左边=-1920\r\n顶边=+1080px\r\n"
      "文字边距微调=7\r\n数字边距微调=abc\r\n字体大小=300\r\n"
      "[自动化]\r\n自动重置=true\r\n等待时间=60\r\n";
  const Settings settings = LoadSettingsFrom([&](std::string_view section, std::string_view key) {
    return ReadProfileValue(file, section, key);
  });
  Settings expected;
  expected.StartTime = "2024/05/01/08/30/00";
  expected.ProgrammeMinutes = "90.5";
  expected.MonitorNumber = "02";
  expected.OffsetLeft = "-1920";
  expected.OffsetTop = "+1080px";
  expected.AutoReset = "true";
  expected.ResetWaitSeconds = "60";
  expected.TextMargin = "7";
  expected.DigitMargin = "abc";
  expected.FontSize = "300";
  EXPECT_EQ(settings, expected);
  // The offsets count as their leading integers where the clock is placed.
  EXPECT_EQ(TextToInt(settings.OffsetLeft), -1920);
  EXPECT_EQ(TextToInt(settings.OffsetTop), 1080);
}

TEST(LoadSettingsFromTest, MissingFileGivesEmptyTexts) {
  const Settings settings = LoadSettingsFrom([](std::string_view section, std::string_view key) {
    return ReadProfileValue("", section, key);
  });
  EXPECT_EQ(settings, Settings());
}

TEST(NextDayStartTimeTest, MovesToTheSameTimeOnTheNextDay) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2024/5/1/8/30/0", "2024/5/2/8/30/0"},
      {"2024/12/31/23/0/0", "2025/1/1/23/0/0"},
      {"2024/2/28/6/5/0", "2024/2/29/6/5/0"},
      {"2024/2/29/6/5/0", "2024/3/1/6/5/0"},
      {"2023/2/28/6/5/0", "2023/3/1/6/5/0"},
      {"2100/2/28/0/0/59", "2100/3/1/0/0/59"},
      {"2024/4/30/23/59/59", "2024/5/1/23/59/59"},
      {"2024/05/01/08/30/00", "2024/5/2/8/30/0"},  // stored without the zeros
      {"2024年5月1日8时30分0秒", "2024/5/2/8/30/0"},
  };
  for (const auto& [start, expected] : cases) {
    EXPECT_EQ(NextDayStartTime(start), expected) << "start: " << start;
  }
}

TEST(NextDayStartTimeTest, UnreadableStartCountsFromDayZero) {
  EXPECT_EQ(NextDayStartTime(""), "1899/12/31/0/0/0");
  EXPECT_EQ(NextDayStartTime("not a date"), "1899/12/31/0/0/0");
}

Settings TypicalInputs() {
  Settings inputs;
  inputs.StartTime = "2024/5/1/08/30/0";
  inputs.ProgrammeMinutes = "90";
  inputs.MonitorNumber = "2";
  inputs.OffsetLeft = "-1920";
  inputs.OffsetTop = "0";
  inputs.AutoReset = "真";
  inputs.ResetWaitSeconds = "60";
  inputs.TextMargin = "10";
  inputs.DigitMargin = "30";
  inputs.FontSize = "300";
  return inputs;
}

std::string ApplyWrites(std::string file, const std::vector<ProfileWrite>& writes) {
  for (const ProfileWrite& write : writes) {
    file = WriteProfileValue(file, write.section, write.key, write.value);
  }
  return file;
}

TEST(SaveWritesTest, WritesEveryKeyInSaveOrder) {
  const std::vector<ProfileWrite> expected = {
      {"配置项", "开播时间", "2024/5/1/08/30/0"},
      {"配置项", "节目时长", "90"},
      {"显示区域", "显示器", "2"},
      {"显示区域", "左边", "-1920"},
      {"显示区域", "顶边", "0"},
      {"自动化", "自动重置", "真"},
      {"自动化", "等待时间", "60"},
      {"显示区域", "文字边距微调", "10"},
      {"显示区域", "数字边距微调", "30"},
      {"显示区域", "字体大小", "300"},
  };
  EXPECT_EQ(SaveWrites(TypicalInputs()), expected);
}

TEST(SaveWritesTest, WritesTextsVerbatim) {
  Settings inputs;
  inputs.StartTime = " 2024/5/1/8/30/0";
  inputs.ProgrammeMinutes = "abc";
  inputs.MonitorNumber = "0";
  inputs.OffsetLeft = "0x10";
  inputs.OffsetTop = "";
  inputs.AutoReset = std::string(FlagText(false));
  const std::vector<ProfileWrite> writes = SaveWrites(inputs);
  ASSERT_EQ(writes.size(), 10u);
  EXPECT_EQ(writes[0].value, " 2024/5/1/8/30/0");
  EXPECT_EQ(writes[1].value, "abc");
  EXPECT_EQ(writes[2].value, "0");
  EXPECT_EQ(writes[3].value, "0x10");
  EXPECT_EQ(writes[4].value, "");
  EXPECT_EQ(writes[5].value, "假");
  EXPECT_EQ(writes[6].value, "");
}

TEST(SaveWritesTest, FirstSaveCreatesTheFileInTableOrder) {
  const std::string expected =
      "[配置项]\r\n"
      "开播时间=2024/5/1/08/30/0\r\n"
      "节目时长=90\r\n"
      "[显示区域]\r\n"
      "显示器=2\r\n"
      "左边=-1920\r\n"
      "顶边=0\r\n"
      "文字边距微调=10\r\n"
      "数字边距微调=30\r\n"
      "字体大小=300\r\n"
      "[自动化]\r\n"
      "自动重置=真\r\n"
      "等待时间=60\r\n";
  const std::string saved = ApplyWrites("", SaveWrites(TypicalInputs()));
  EXPECT_EQ(saved, expected);
  // Saving again without changes rewrites the same texts.
  EXPECT_EQ(ApplyWrites(saved, SaveWrites(TypicalInputs())), expected);
}

TEST(SaveWritesTest, SaveIntoAHandWrittenFileKeepsItsLayout) {
  const std::string hand_written =
      "; Vantrel settings\n"
      "[自动化]\n"
      "等待时间 = 5\n"
      "\n"
      "[显示区域]\n"
      "字体大小=250\n"
      "备注=第二演播室\n"
      "左边=\"0\"\n"
      "\n";
  const std::string expected =
      "; Vantrel settings\n"
      "[自动化]\n"
      "等待时间 =60\n"
      "自动重置=假\r\n"
      "\n"
      "[显示区域]\n"
      "字体大小=300\n"
      "备注=第二演播室\n"
      "左边=-1920\n"
      "显示器=2\r\n"
      "顶边=0\r\n"
      "文字边距微调=10\r\n"
      "数字边距微调=30\r\n"
      "\n"
      "[配置项]\r\n"
      "开播时间=2024/5/1/08/30/0\r\n"
      "节目时长=90\r\n";
  Settings inputs = TypicalInputs();
  inputs.AutoReset = std::string(FlagText(false));
  EXPECT_EQ(ApplyWrites(hand_written, SaveWrites(inputs)), expected);
}

TEST(SaveWritesTest, SavedFileLoadsBackWhatWasSaved) {
  const std::string saved = ApplyWrites("", SaveWrites(TypicalInputs()));
  const Settings settings = LoadSettingsFrom([&](std::string_view section, std::string_view key) {
    return ReadProfileValue(saved, section, key);
  });
  EXPECT_EQ(settings.StartTime, "2024/5/1/08/30/0");
  EXPECT_EQ(settings.ProgrammeMinutes, "90");
  EXPECT_EQ(settings.MonitorNumber, "2");
  EXPECT_EQ(settings.OffsetLeft, "-1920");
  EXPECT_EQ(settings.OffsetTop, "0");
  EXPECT_TRUE(IsFlagOn(settings.AutoReset));
  EXPECT_EQ(settings.ResetWaitSeconds, "60");
  EXPECT_EQ(settings.TextMargin, "10");
  EXPECT_EQ(settings.DigitMargin, "30");
  EXPECT_EQ(settings.FontSize, "300");
}

TEST(SaveWritesTest, ReminderKeysStayOutOfAFileThatNeverHadThem) {
  const std::string before =
      "[配置项]\r\n开播时间=2024/5/1/08/30/0\r\n节目时长=90\r\n"
      "[显示区域]\r\n显示器=2\r\n左边=-1920\r\n顶边=0\r\n"
      "文字边距微调=10\r\n数字边距微调=30\r\n字体大小=300\r\n"
      "[自动化]\r\n自动重置=真\r\n等待时间=60\r\n";
  Settings loaded = LoadSettingsFrom([&](std::string_view section, std::string_view key) {
    return ReadProfileValue(before, section, key);
  });
  // The reminder page left as it came up: its fields empty or 0, its boxes clear.
  Settings shown = loaded;
  shown.WarningSeconds = OptionalSettingToSave("", loaded.WarningSeconds, false);
  shown.DangerSeconds = OptionalSettingToSave("0", loaded.DangerSeconds, false);
  shown.BlinkSeconds = OptionalSettingToSave("", loaded.BlinkSeconds, false);
  shown.Overtime = OptionalSettingToSave(FlagText(false), loaded.Overtime, true);
  shown.SyncLamp = OptionalSettingToSave(FlagText(false), loaded.SyncLamp, true);
  EXPECT_EQ(ApplyWrites(before, SaveWrites(shown)), before);
}

TEST(SaveWritesTest, ReminderKeysGoToTheirOwnSectionOnceSet) {
  Settings settings = TypicalInputs();
  settings.WarningSeconds = "40";
  settings.DangerSeconds = "20";
  settings.BlinkSeconds = "10";
  settings.Overtime = "真";
  settings.SyncLamp = "假";
  const std::string saved = ApplyWrites("", SaveWrites(settings));
  EXPECT_NE(saved.find("[自动化]\r\n自动重置=真\r\n等待时间=60\r\n"
                       "[提醒]\r\n结束预警秒数=40\r\n结束危险秒数=20\r\n闪烁秒数=10\r\n"
                       "超时显示=真\r\n同步指示=假\r\n"),
            std::string::npos)
      << saved;
  const Settings back = LoadSettingsFrom([&](std::string_view section, std::string_view key) {
    return ReadProfileValue(saved, section, key);
  });
  EXPECT_EQ(back, settings);
}

TEST(OptionalSettingToSaveTest, OffAndNeverSetIsLeftOutOtherwiseWritten) {
  struct Case {
    const char *shown, *before;
    bool flag;
    const char* saved;
  } cases[] = {
      // Numbers.
      {"", "", false, ""},
      {"0", "", false, ""},
      {"40", "", false, "40"},
      {"40", "20", false, "40"},
      {"", "40", false, "0"},  // cleared: the 40 in the file must go
      {"0", "40", false, "0"},
      {"0", "0", false, "0"},
      // Flags.
      {"假", "", true, ""},
      {"真", "", true, "真"},
      {"假", "真", true, "假"},
      {"真", "假", true, "真"},
      {"假", "假", true, "假"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " over " + c.before);
    EXPECT_EQ(OptionalSettingToSave(c.shown, c.before, c.flag), c.saved);
  }
}

}  // namespace
}  // namespace vantrel
