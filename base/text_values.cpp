#include "base/text_values.h"

#include <algorithm>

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

}  // namespace vantrel
