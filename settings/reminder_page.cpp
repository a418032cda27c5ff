#include "settings/reminder_page.h"

#include "base/text_values.h"
#include "clock/countdown.h"

namespace vantrel {
namespace {

constexpr std::size_t kMostDigits = 9;

}  // namespace

bool IsUsableSeconds(std::string_view text) {
  if (text.size() > kMostDigits) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::string> ReminderSecondsProblem(std::string_view warningSeconds,
                                                  std::string_view dangerSeconds,
                                                  std::string_view blinkSeconds) {
  const struct {
    std::string_view name;
    std::string_view text;
  } fields[] = {
      {"结束预警秒数", warningSeconds},
      {"结束危险秒数", dangerSeconds},
      {"闪烁秒数", blinkSeconds},
  };
  for (const auto& field : fields) {
    if (IsUsableSeconds(field.text)) continue;
    return std::string(field.name) + "“" + std::string(field.text) +
           "”无法使用：请填写不小于 0 的整数秒数（0 或不填表示不启用）。参数未保存。";
  }
  return std::nullopt;
}

std::string PreviewTime(std::string_view seconds) {
  const int value = IsUsableSeconds(seconds) ? TextToInt(seconds) : 0;
  if (value <= 0) return "--:--:--";
  long long h = 0, m = 0, s = 0;
  SplitSeconds(value, h, m, s);
  return FormatHms(h, m, s);
}

}  // namespace vantrel
