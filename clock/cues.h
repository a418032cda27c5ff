#pragma once
// The cues of the clock's rows, beyond the plain count: the end row turns amber and then red as
// the end draws near, the digits of the start and end rows blink in the last seconds before the
// start and the end, and after the end the end row may count the time since it. Each is off until
// its setting ("提醒" in config.ini) says otherwise; with none set, the rows look as always.
//
// Colours change only when the digits change, at the second: the one change inside a second is
// the blink's dim half, from the middle of the second to its end, so that a digit is bright at the
// moment it changes. Portable: the window code applies what this decides on every tick.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock/countdown.h"
#include "clock/date_time.h"

namespace vantrel {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The rows' own colours, and the cues'.
inline constexpr Rgb kCueGreen{0, 255, 0};
inline constexpr Rgb kCueRed{255, 0, 0};
inline constexpr Rgb kCueAmber{255, 176, 0};

// The colour at a third of its brightness: the dim half of a blinking second.
constexpr Rgb Dimmed(Rgb colour) {
  return {static_cast<std::uint8_t>(colour.r / 3), static_cast<std::uint8_t>(colour.g / 3),
          static_cast<std::uint8_t>(colour.b / 3)};
}

// The reminder settings as the clock uses them; 0 and false are off.
struct CueSettings {
  int warningSeconds = 0;  // the end row turns amber with at most this many seconds left
  int dangerSeconds = 0;   // ... and red
  int blinkSeconds = 0;    // the start and end rows blink in this many last seconds
  bool overtime = false;   // after the end, the end row counts the time since it, in red
  friend bool operator==(const CueSettings&, const CueSettings&) = default;
};

// From the texts config.ini holds: each number's leading integer, a missing, empty, negative or
// unreadable one is off; overtime is on exactly for "真".
CueSettings CueSettingsFrom(std::string_view warningSeconds, std::string_view dangerSeconds,
                            std::string_view blinkSeconds, std::string_view overtime);

enum class RowPhase { Normal, Warning, Danger, Overtime };

struct RowCue {
  RowPhase phase = RowPhase::Normal;
  bool blinking = false;  // within the last seconds before the start or the end
  Rgb colour{};           // what the digits are drawn in now, the blink's dimming included
  // Replaces the row's read-out: the time since the end, in overtime.
  std::optional<std::string> text;
  Rgb bright{};  // the colour at full brightness: the blink's bright half
  friend bool operator==(const RowCue&, const RowCue&) = default;
};

struct ClockCues {
  RowCue start;
  RowCue end;
  friend bool operator==(const ClockCues&, const ClockCues&) = default;
};

// The time since the end as the end row shows it in overtime: "+00:00:12".
std::string OvertimeText(long long secondsSinceEnd);

// The cues at `now` (a whole second, as the ticks read it), `millis` milliseconds into that
// second (0 to 999). The start row is in its blink from the blinkSeconds-th last second before the
// start to the last; the end row, while the programme runs, likewise before the end, amber with
// at most warningSeconds left and red with at most dangerSeconds left (red wins), the end second
// itself included; after the end, in overtime, red with OvertimeText until the start moves on.
ClockCues DecideCues(DateTime now, int millis, const Schedule& schedule, const CueSettings& cues,
                     const ZoneConversions& zones);

}  // namespace vantrel
