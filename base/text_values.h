#pragma once
// Values kept as text, as config.ini and the settings window hold them: the
// leading number of a text and the on/off flag. Texts are GBK.

#include <cstdint>
#include <string_view>

namespace vantrel {

// A flag is on exactly when its text is "真"; the program writes "假" for off.
inline constexpr std::string_view kFlagOn = "真";
inline constexpr std::string_view kFlagOff = "假";

bool IsFlagOn(std::string_view text);
std::string_view FlagText(bool on);

// The leading decimal integer of `text`: white space (space, tab, CR, LF,
// vertical tab, form feed) may come first, then an optional sign, then
// digits; reading stops at the first other character. Text without such a
// number gives 0; a number beyond the 32-bit range gives the nearest limit.
std::int32_t TextToInt(std::string_view text);

}  // namespace vantrel
