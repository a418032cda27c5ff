#pragma once
// The settings kept in config.ini, their names in the file, and the pure steps
// of loading, saving and moving the start to the next day. Names and values
// are GBK text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_values.h"

namespace vantrel {

// Sections of config.ini, in the order a first save creates them.
inline constexpr std::string_view kScheduleSection = "配置项";
inline constexpr std::string_view kDisplaySection = "显示区域";
inline constexpr std::string_view kAutomationSection = "自动化";

// The in-memory mirror of config.ini. Texts are kept as read or typed, so
// that what the user typed is written back unchanged; they are converted
// where used (TextToInt, IsFlagOn).
struct Settings {
  std::string StartTime;         // slash form
  std::string ProgrammeMinutes;
  std::string MonitorNumber;     // 1 = the first monitor
  std::string OffsetLeft;        // desktop pixels
  std::string OffsetTop;
  std::string AutoReset;         // a flag
  std::string ResetWaitSeconds;
  std::string TextMargin;
  std::string DigitMargin;
  std::string FontSize;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Where a setting lives in config.ini.
struct SettingKey {
  std::string_view section;
  std::string_view key;
  std::string Settings::*member;
};

// Every setting, once: in the order start-up reads them and a save writes
// them. A new file therefore gets its sections in the order 配置项, 显示区域, 自动化.
inline constexpr SettingKey kSettingKeys[] = {
    {kScheduleSection, "开播时间", &Settings::StartTime},
    {kScheduleSection, "节目时长", &Settings::ProgrammeMinutes},
    {kDisplaySection, "显示器", &Settings::MonitorNumber},
    {kDisplaySection, "左边", &Settings::OffsetLeft},
    {kDisplaySection, "顶边", &Settings::OffsetTop},
    {kAutomationSection, "自动重置", &Settings::AutoReset},
    {kAutomationSection, "等待时间", &Settings::ResetWaitSeconds},
    {kDisplaySection, "文字边距微调", &Settings::TextMargin},
    {kDisplaySection, "数字边距微调", &Settings::DigitMargin},
    {kDisplaySection, "字体大小", &Settings::FontSize},
};

// The entry of `member` in kSettingKeys.
const SettingKey& KeyOf(std::string Settings::*member);

// One value read from config.ini; empty text when it is missing.
using ProfileReader = std::function<std::string(std::string_view section, std::string_view key)>;

// Fills a record with one read per key, in the order start-up reads them.
Settings LoadSettingsFrom(const ProfileReader& read);

// The start in slash form one calendar day later, without zero padding:
// 2024/12/31/23/0/0 gives 2025/1/1/23/0/0.
std::string NextDayStartTime(std::string_view start_time);

struct ProfileWrite {
  std::string_view section;
  std::string_view key;
  std::string value;
  friend bool operator==(const ProfileWrite&, const ProfileWrite&) = default;
};

// Every key a save writes, in kSettingKeys order, each text as it stands.
std::vector<ProfileWrite> SaveWrites(const Settings& settings);

}  // namespace vantrel
