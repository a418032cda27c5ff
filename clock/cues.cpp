#include "clock/cues.h"

#include <algorithm>

#include "base/text_values.h"

namespace vantrel {
namespace {

// The dim half of a blinking second: from its middle to its end.
constexpr int kDimFromMillis = 500;

int SecondsSetting(std::string_view text) { return std::max(0, int{TextToInt(text)}); }

// Whole seconds from `now` until `then`, negative once it has passed.
long long SecondsUntil(DateTime then, DateTime now) {
  return static_cast<long long>(SecondsBetween(then, now));
}

RowCue Cue(RowPhase phase, Rgb colour, bool blinking, int millis) {
  RowCue cue;
  cue.phase = phase;
  cue.blinking = blinking;
  cue.colour = blinking && millis >= kDimFromMillis ? Dimmed(colour) : colour;
  cue.bright = colour;
  return cue;
}

bool InBlink(long long secondsLeft, int blinkSeconds) {
  return blinkSeconds > 0 && secondsLeft >= 1 && secondsLeft <= blinkSeconds;
}

}  // namespace

CueSettings CueSettingsFrom(std::string_view warningSeconds, std::string_view dangerSeconds,
                            std::string_view blinkSeconds, std::string_view overtime) {
  return {SecondsSetting(warningSeconds), SecondsSetting(dangerSeconds),
          SecondsSetting(blinkSeconds), IsFlagOn(overtime)};
}

std::string OvertimeText(long long secondsSinceEnd) {
  long long h = 0, m = 0, s = 0;
  SplitSeconds(std::max(0LL, secondsSinceEnd), h, m, s);
  return "+" + FormatHms(h, m, s);
}

ClockCues DecideCues(DateTime now, int millis, const Schedule& schedule, const CueSettings& cues,
                     const ZoneConversions& zones) {
  ClockCues result;
  const DateTime start = ParseDateTime(schedule.startTime);
  if (!IsLater(now, start)) {
    // Before the start, and at its very second: the start row counts down, the end row rests.
    result.start = Cue(RowPhase::Normal, kCueRed,
                       InBlink(SecondsUntil(start, now), cues.blinkSeconds), millis);
    result.end = Cue(RowPhase::Normal, kCueGreen, false, millis);
    return result;
  }
  result.start = Cue(RowPhase::Normal, kCueRed, false, millis);
  // The end as the end row counts to it: the start plus the programme length on the wall clock.
  const std::int64_t length = ProgrammeLengthSeconds(schedule);
  const DateTime end = zones.FromUnix(zones.ToUnix(start) + length);
  const long long left = SecondsUntil(end, now);
  if (left < 0) {
    if (!cues.overtime) {
      result.end = Cue(RowPhase::Normal, kCueGreen, false, millis);
    } else {
      result.end = Cue(RowPhase::Overtime, kCueRed, false, millis);
      result.end.text = OvertimeText(-left);
    }
    return result;
  }
  RowPhase phase = RowPhase::Normal;
  Rgb colour = kCueGreen;
  if (cues.dangerSeconds > 0 && left <= cues.dangerSeconds) {
    phase = RowPhase::Danger;
    colour = kCueRed;
  } else if (cues.warningSeconds > 0 && left <= cues.warningSeconds) {
    phase = RowPhase::Warning;
    colour = kCueAmber;
  }
  result.end = Cue(phase, colour, InBlink(left, cues.blinkSeconds), millis);
  return result;
}

}  // namespace vantrel
