#include "clock/countdown.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "clock/date_time.h"
#include "base/text_values.h"

namespace vantrel {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// More days than 0100-01-01 .. 9999-12-31 holds: a start moved this far has reached the end of the
// range, which no clock time lies beyond.
constexpr std::int32_t kDaysInRange = 3615900;

long long FloorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::string FormatSeconds(long long t) {
  long long h = 0, m = 0, s = 0;
  SplitSeconds(t, h, m, s);
  return FormatHms(h, m, s);
}

// The start plus the programme length on the local wall clock.
DateTime ProgrammeEnd(DateTime start, const Schedule& schedule, const ZoneConversions& zones) {
  return zones.FromUnix(zones.ToUnix(start) + ProgrammeLengthSeconds(schedule));
}

// Whole seconds from now until `end`, negative once it has passed.
std::int64_t SecondsUntil(DateTime end, DateTime now) {
  return static_cast<std::int64_t>(SecondsBetween(end, now));
}

// The automatic reset moves the start one day per supervisor tick for as long as the start tick
// still finds the start passed and the end plus the wait still lies behind. This finds the day
// on which that stops at once, so that the start is stored once instead of once per day.
class RollOver {
 public:
  RollOver(DateTime now, DateTime start, std::int64_t wait, const Schedule& schedule,
           const ZoneConversions& zones)
      : now_(now), start_(start), wait_(wait), schedule_(schedule), zones_(zones) {}

  DateTime Destination() const {
    // The zone conversions read DateTime 0 as the current time, so on the day the start passes
    // through 1899-12-30 00:00 its end jumps ahead of the days around it. Elsewhere a later start
    // never has an earlier end, and the first resting day is found by halving.
    const std::int64_t start_seconds = ToLinearSeconds(start_);
    std::int32_t days = 0;
    if (start_seconds < 0 && start_seconds % kSecondsPerDay == 0) {
      const auto zero_day = static_cast<std::int32_t>(-start_seconds / kSecondsPerDay);
      days = FirstRestingDay(1, zero_day - 1);
      if (days > zero_day - 1) days = Rests(zero_day) ? zero_day : FirstRestingDay(zero_day + 1);
    } else {
      days = FirstRestingDay(1);
    }
    return AddDays(start_, days);
  }

 private:
  bool Rests(std::int32_t days) const {
    const DateTime moved = AddDays(start_, days);
    if (!IsLater(now_, moved)) return true;
    return SecondsUntil(ProgrammeEnd(moved, schedule_, zones_), now_) + wait_ >= 0;
  }

  // The first day in first..last on which the reset rests, last + 1 when none does.
  std::int32_t FirstRestingDay(std::int32_t first, std::int32_t last = kDaysInRange) const {
    std::int32_t low = first;
    std::int32_t high = last + 1;
    while (low < high) {
      const std::int32_t middle = low + (high - low) / 2;
      if (Rests(middle)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

  DateTime now_;
  DateTime start_;
  std::int64_t wait_;
  const Schedule& schedule_;
  const ZoneConversions& zones_;
};

}  // namespace

std::int64_t ProgrammeLengthSeconds(const Schedule& schedule) {
  if (schedule.lengthSeconds) return *schedule.lengthSeconds;
  return std::int64_t{60} * TextToInt(schedule.programmeMinutes);
}

std::string FormatHms(long long h, long long m, long long s) {
  return PadTwo(std::to_string(h)) + ":" + PadTwo(std::to_string(m)) + ":" +
         PadTwo(std::to_string(s));
}

void SplitSeconds(long long t, long long& h, long long& m, long long& s) {
  h = FloorDiv(t, 3600);
  m = FloorDiv(t - 3600 * h, 60);
  s = t - 3600 * h - 60 * m;
}

std::string ClockTickText(DateTime now) {
  const CivilTime civil = DateTimeToCivil(now);
  return FormatHms(civil.hour, civil.minute, civil.second);
}

StartTickResult StartTick(DateTime now, const Schedule& schedule) {
  const DateTime start = ParseDateTime(schedule.startTime);
  const bool started = IsLater(now, start);
  const long long since = static_cast<long long>(SecondsBetween(now, start));
  return {started, std::string(started ? kCountingUpCaption : kCountingDownCaption),
          FormatSeconds(std::llabs(since))};
}

EndTickResult EndTick(DateTime now, const Schedule& schedule, const ZoneConversions& zones) {
  const DateTime end = ProgrammeEnd(ParseDateTime(schedule.startTime), schedule, zones);
  const std::int64_t remaining = SecondsUntil(end, now);
  if (remaining < 0) return {FormatSeconds(0), true};
  return {FormatSeconds(remaining), false};
}

SupervisorResult SupervisorTick(DateTime now, const Schedule& schedule, bool startedCaption,
                                const ZoneConversions& zones) {
  using EndTimer = SupervisorResult::EndTimer;
  const DateTime start = ParseDateTime(schedule.startTime);
  // The caption is the start tick's word from its last tick. A start moved later since then (the
  // roll-over, the next-day hotkey, a save), or the caption the window is created with before the
  // first start tick, would have the end timer count towards an end that has not begun: the start
  // must also have passed now.
  if (!startedCaption || !IsLater(now, start)) return {EndTimer::Stop, true, std::nullopt};
  const std::int64_t wait = TextToInt(schedule.resetWaitSeconds);
  if (SecondsUntil(ProgrammeEnd(start, schedule, zones), now) + wait >= 0) {
    return {EndTimer::Run, false, std::nullopt};
  }
  if (!IsFlagOn(schedule.autoReset)) return {EndTimer::Leave, false, std::nullopt};
  const DateTime moved = RollOver(now, start, wait, schedule, zones).Destination();
  // The end timer may have been started by the tick before; its next tick would count towards the
  // new end. It stops here, with the read-out at 00:00:00, in the same tick as the move.
  return {EndTimer::Stop, true, FormatSlashForm(moved)};
}

EndRowUpdate EndRowAfterSupervisor(DateTime now, const Schedule& schedule,
                                   const SupervisorResult& supervisor, bool endTimerRunning,
                                   bool scheduleChanged, const ZoneConversions& zones) {
  using EndTimer = SupervisorResult::EndTimer;
  switch (supervisor.endTimer) {
    case EndTimer::Run:
      // A running timer keeps the row in its own ticks, unless the row is stale.
      if (endTimerRunning && !scheduleChanged) return {true, std::nullopt};
      {
        const EndTickResult end = EndTick(now, schedule, zones);
        return {!end.stop, end.readout};
      }
    case EndTimer::Leave:
      // After the end with no move: a stale row shows the end as reached, as a reset would.
      if (scheduleChanged) return {false, FormatSeconds(0)};
      return {endTimerRunning, std::nullopt};
    case EndTimer::Stop:
      break;
  }
  if (supervisor.resetEndReadout || scheduleChanged) return {false, FormatSeconds(0)};
  return {false, std::nullopt};
}

CountdownRefresh RefreshCountdown(DateTime now, const Schedule& schedule,
                                  const ZoneConversions& zones) {
  Schedule current = schedule;
  StartTickResult start = StartTick(now, current);
  SupervisorResult supervisor = SupervisorTick(now, current, start.started, zones);
  std::optional<std::string> moved = supervisor.newStartTime;
  if (moved) {
    // The move ends on a day where the supervisor rests: deciding again moves no further.
    current.startTime = *moved;
    start = StartTick(now, current);
    supervisor = SupervisorTick(now, current, start.started, zones);
  }
  return {std::move(start), EndRowAfterSupervisor(now, current, supervisor, false, true, zones),
          std::move(moved)};
}

}  // namespace vantrel
