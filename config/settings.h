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
// The clock's cues and the sync lamp; written only once one of them has been set.
inline constexpr std::string_view kReminderSection = "提醒";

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
  std::string WarningSeconds;  // the end row turns amber; 0 or empty: off
  std::string DangerSeconds;   // ... red
  std::string BlinkSeconds;    // the start and end rows blink
  std::string Overtime;        // a flag: after the end, the end row counts on
  std::string SyncLamp;        // a flag: the lamp of the PC clock against NTP
  std::string NameLine;        // a flag: the programme's name under the rows (with a rundown)
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Where a setting lives in config.ini.
struct SettingKey {
  std::string_view section;
  std::string_view key;
  std::string Settings::*member;
  // Written only once set: a save leaves it out while its text is empty, so
  // that a file without it stays without it.
  bool optional = false;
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
    {kReminderSection, "结束预警秒数", &Settings::WarningSeconds, true},
    {kReminderSection, "结束危险秒数", &Settings::DangerSeconds, true},
    {kReminderSection, "闪烁秒数", &Settings::BlinkSeconds, true},
    {kReminderSection, "超时显示", &Settings::Overtime, true},
    {kReminderSection, "同步指示", &Settings::SyncLamp, true},
    {kDisplaySection, "显示节目名称", &Settings::NameLine, true},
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

// Every key a save writes, in kSettingKeys order, each text as it stands; an
// optional key with empty text is left out.
std::vector<ProfileWrite> SaveWrites(const Settings& settings);

// The text a save keeps for an optional setting shown as `shown`, which held
// `before`: empty (left out of the file) while it is off and never was set;
// otherwise as shown, an emptied number as "0" and a cleared flag as FlagText(false),
// so that a value set earlier is overwritten.
std::string OptionalSettingToSave(std::string_view shown, std::string_view before, bool isFlag);

}  // namespace vantrel
