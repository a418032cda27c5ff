#pragma once
// The "提醒" page of the settings window: which of its numbers the clock can
// use, and the preview of the colours. Portable.

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A number of seconds as the page takes it: empty (off) or a whole number
// from 0 to 999999999, digits only.
bool IsUsableSeconds(std::string_view text);

// The message for the first of the page's three numbers that the clock cannot
// use, naming the field; nothing when all three are usable.
std::optional<std::string> ReminderSecondsProblem(std::string_view warningSeconds,
                                                  std::string_view dangerSeconds,
                                                  std::string_view blinkSeconds);

// The preview's time for a threshold as typed: hh:mm:ss of the number, or
// "--:--:--" while it is off or cannot be used.
std::string PreviewTime(std::string_view seconds);

}  // namespace vantrel
