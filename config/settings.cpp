#include "config/settings.h"

#include "clock/date_time.h"

namespace vantrel {

const SettingKey& KeyOf(std::string Settings::*member) {
  for (const SettingKey& entry : kSettingKeys) {
    if (entry.member == member) return entry;
  }
  return kSettingKeys[0];  // unreachable: every member has its entry
}

Settings LoadSettingsFrom(const ProfileReader& read) {
  Settings settings;
  for (const SettingKey& entry : kSettingKeys)
    settings.*entry.member = read(entry.section, entry.key);
  return settings;
}

std::string NextDayStartTime(std::string_view start_time) {
  return FormatSlashForm(AddDays(ParseDateTime(start_time), 1));
}

std::vector<ProfileWrite> SaveWrites(const Settings& settings) {
  std::vector<ProfileWrite> writes;
  writes.reserve(std::size(kSettingKeys));
  for (const SettingKey& entry : kSettingKeys) {
    if (entry.optional && (settings.*entry.member).empty()) continue;
    writes.push_back({entry.section, entry.key, settings.*entry.member});
  }
  return writes;
}

std::string OptionalSettingToSave(std::string_view shown, std::string_view before, bool isFlag) {
  const bool off = isFlag ? !IsFlagOn(shown) : TextToInt(shown) == 0;
  if (off && before.empty()) return {};
  if (isFlag) return std::string(FlagText(!off));
  return shown.empty() ? "0" : std::string(shown);
}

}  // namespace vantrel
