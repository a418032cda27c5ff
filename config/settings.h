#pragma once
// The settings kept in config.ini, their names in the file, and the pure steps
// of loading, saving and moving the start to the next day. Names and values
// are GBK text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Sections of config.ini, in the order a first save creates them.
inline constexpr std::string_view kScheduleSection = "配置项";
inline constexpr std::string_view kDisplaySection = "显示区域";
inline constexpr std::string_view kAutomationSection = "自动化";

inline constexpr std::string_view kStartTimeKey = "开播时间";
inline constexpr std::string_view kProgrammeMinutesKey = "节目时长";
inline constexpr std::string_view kMonitorKey = "显示器";
inline constexpr std::string_view kOffsetLeftKey = "左边";
inline constexpr std::string_view kOffsetTopKey = "顶边";
inline constexpr std::string_view kTextMarginKey = "文字边距微调";
inline constexpr std::string_view kDigitMarginKey = "数字边距微调";
inline constexpr std::string_view kFontSizeKey = "字体大小";
inline constexpr std::string_view kAutoResetKey = "自动重置";
inline constexpr std::string_view kResetWaitKey = "等待时间";

// A flag is on exactly when its text is "真"; the program writes "假" for off.
inline constexpr std::string_view kFlagOn = "真";
inline constexpr std::string_view kFlagOff = "假";

bool IsFlagOn(std::string_view text);
std::string_view FlagText(bool on);

// The in-memory mirror of config.ini. Texts are kept as read, so that what
// the user typed is written back unchanged; they are converted where used.
struct Settings {
  std::string StartTime;
  std::string ProgrammeMinutes;
  std::string MonitorNumber;
  std::int32_t OffsetLeft = 0;
  std::int32_t OffsetTop = 0;
  std::string AutoReset;
  std::string ResetWaitSeconds;
  std::string TextMargin;
  std::string DigitMargin;
  std::string FontSize;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The leading decimal integer of `text`: white space (space, tab, CR, LF,
// vertical tab, form feed) may come first, then an optional sign, then
// digits; reading stops at the first other character. Text without such a
// number gives 0; a number beyond the 32-bit range gives the nearest limit.
std::int32_t TextToInt(std::string_view text);

// One value read from config.ini; empty text when it is missing.
using ProfileReader = std::function<std::string(std::string_view section, std::string_view key)>;

// Fills a record with one read per key, in the order start-up reads them.
Settings LoadSettingsFrom(const ProfileReader& read);

// The start in slash form one calendar day later, without zero padding:
// 2024/12/31/23/0/0 gives 2025/1/1/23/0/0.
std::string NextDayStartTime(std::string_view start_time);

// What the settings window holds when "保存" is pressed.
struct SaveInputs {
  std::string StartTime;           // 编辑框1, the hidden start-time box
  std::string ProgrammeMinutes;    // 编辑框2
  std::int32_t MonitorNumber = 0;  // value of the selected item of 组合框1; 0 when none
  std::string OffsetLeft;          // 编辑框10
  std::string OffsetTop;           // 编辑框11
  bool AutoReset = false;          // 选择框1
  std::string ResetWaitSeconds;    // 编辑框12
  std::int32_t TextMargin = 0;     // 滑块条1
  std::int32_t DigitMargin = 0;    // 滑块条2
  std::int32_t FontSize = 0;       // 滑块条3
};

struct ProfileWrite {
  std::string_view section;
  std::string_view key;
  std::string value;
  friend bool operator==(const ProfileWrite&, const ProfileWrite&) = default;
};

// Every key a save writes, in the order it writes them. A new file therefore
// gets its sections in the order 配置项, 显示区域, 自动化.
std::vector<ProfileWrite> SaveWrites(const SaveInputs& inputs);

}  // namespace vantrel
