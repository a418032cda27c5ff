#include "config/settings.h"

#include <algorithm>

#include "clock/date_time.h"

namespace vantrel {

bool IsFlagOn(std::string_view text) { return text == kFlagOn; }

std::string_view FlagText(bool on) { return on ? kFlagOn : kFlagOff; }

std::int32_t TextToInt(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\r\n\v\f");
  if (i == std::string_view::npos) return 0;
  const bool negative = text[i] == '-';
  if (negative || text[i] == '+') ++i;
  // Kept within 2^31, so neither the product nor the sum can overflow.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), limit);
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

Settings LoadSettingsFrom(const ProfileReader& read) {
  Settings settings;
  settings.StartTime = read(kScheduleSection, kStartTimeKey);
  settings.ProgrammeMinutes = read(kScheduleSection, kProgrammeMinutesKey);
  settings.MonitorNumber = read(kDisplaySection, kMonitorKey);
  settings.OffsetLeft = TextToInt(read(kDisplaySection, kOffsetLeftKey));
  settings.OffsetTop = TextToInt(read(kDisplaySection, kOffsetTopKey));
  settings.AutoReset = read(kAutomationSection, kAutoResetKey);
  settings.ResetWaitSeconds = read(kAutomationSection, kResetWaitKey);
  settings.TextMargin = read(kDisplaySection, kTextMarginKey);
  settings.DigitMargin = read(kDisplaySection, kDigitMarginKey);
  settings.FontSize = read(kDisplaySection, kFontSizeKey);
  return settings;
}

std::string NextDayStartTime(std::string_view start_time) {
  return FormatSlashForm(AddDays(ParseDateTime(start_time), 1));
}

std::vector<ProfileWrite> SaveWrites(const SaveInputs& inputs) {
  return {
      {kScheduleSection, kStartTimeKey, inputs.StartTime},
      {kScheduleSection, kProgrammeMinutesKey, inputs.ProgrammeMinutes},
      {kDisplaySection, kMonitorKey, std::to_string(inputs.MonitorNumber)},
      {kDisplaySection, kOffsetLeftKey, inputs.OffsetLeft},
      {kDisplaySection, kOffsetTopKey, inputs.OffsetTop},
      {kAutomationSection, kAutoResetKey, std::string(FlagText(inputs.AutoReset))},
      {kAutomationSection, kResetWaitKey, inputs.ResetWaitSeconds},
      {kDisplaySection, kTextMarginKey, std::to_string(inputs.TextMargin)},
      {kDisplaySection, kDigitMarginKey, std::to_string(inputs.DigitMargin)},
      {kDisplaySection, kFontSizeKey, std::to_string(inputs.FontSize)},
  };
}

}  // namespace vantrel
