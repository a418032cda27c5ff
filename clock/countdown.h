#pragma once
// The clock window's four timer handlers as decisions: from the time of the tick and the schedule
// texts, what the labels show and what happens to the end timer. The window code applies them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock/date_time.h"

namespace vantrel {

// Row-2 captions. The broadcast counts as started while the caption counts up.
inline constexpr std::string_view kCountingUpCaption = "开播正计：";
inline constexpr std::string_view kCountingDownCaption = "开播倒计：";

// Conversions to and from Unix seconds with the zone offset in force now. ToUnix of DateTime 0
// reads it as the current time.
class ZoneConversions {
 public:
  virtual ~ZoneConversions() = default;
  virtual std::int64_t ToUnix(DateTime value) const = 0;
  virtual DateTime FromUnix(std::int64_t seconds) const = 0;
};

// The schedule texts as the settings hold them.
struct Schedule {
  std::string startTime;         // slash form
  std::string programmeMinutes;  // decimal
  std::string autoReset;         // on when "真"
  std::string resetWaitSeconds;  // decimal
  // The programme's length to the second, when it is known so (a rundown's
  // item); otherwise the length is the whole minutes of programmeMinutes.
  std::optional<std::int64_t> lengthSeconds = std::nullopt;
};

// The programme's length in seconds: lengthSeconds when set, else 60 times the
// leading integer of programmeMinutes.
std::int64_t ProgrammeLengthSeconds(const Schedule& schedule);

// h:mm:ss with each field padded to two characters; hours are not limited (100:00:00).
std::string FormatHms(long long h, long long m, long long s);
// Seconds into hours, minutes and seconds.
void SplitSeconds(long long t, long long& h, long long& m, long long& s);

// The current-time read-out.
std::string ClockTickText(DateTime now);

struct StartTickResult {
  bool started;
  std::string caption;  // kCountingUpCaption or kCountingDownCaption
  std::string readout;  // time to the start, or since it
};
StartTickResult StartTick(DateTime now, const Schedule& schedule);

struct EndTickResult {
  std::string readout;  // time left to the programme end
  bool stop;            // the end has passed: stop the end timer
};
EndTickResult EndTick(DateTime now, const Schedule& schedule, const ZoneConversions& zones);

struct SupervisorResult {
  enum class EndTimer { Run, Stop, Leave };
  EndTimer endTimer;
  bool resetEndReadout;  // set the end read-out to 00:00:00
  // The start after the automatic move to a later day, in slash form, to be stored in the settings
  // and config.ini and announced to the settings window.
  std::optional<std::string> newStartTime;
};
// startedCaption: the row-2 caption reads kCountingUpCaption. The broadcast counts as started
// while that holds and the start has passed at `now`. A roll-over stops the end timer.
//
// Whoever else changes the schedule (the next-day hotkey, a save) has the rows follow it at once
// through RefreshCountdown.
SupervisorResult SupervisorTick(DateTime now, const Schedule& schedule, bool startedCaption,
                                const ZoneConversions& zones);

// The end row once the supervisor has decided. A timer started now first falls due one interval
// later, so when the supervisor starts the end timer, the end tick runs at once on the same
// reading of the clock: the end row turns in the same pass as the start row.
struct EndRowUpdate {
  bool endTimerRuns;                   // the end timer runs after this
  std::optional<std::string> readout;  // the end read-out to show now; none: it stays as it is
};
// endTimerRunning: the end timer ran before the supervisor's decision. scheduleChanged: the
// schedule changed since the end row was last written, so whatever it shows is stale and is
// written afresh (with the value a reset followed by the supervisor's and the end timer's next
// ticks would settle on).
EndRowUpdate EndRowAfterSupervisor(DateTime now, const Schedule& schedule,
                                   const SupervisorResult& supervisor, bool endTimerRunning,
                                   bool scheduleChanged, const ZoneConversions& zones);

// The start, supervisor and end decisions run at once, in that order, on one reading of the
// clock: what the rows show right after the schedule changed (a save, the next-day hotkey, the
// roll-over) and before the window is first shown, instead of the end row waiting at 00:00:00
// for the timers' next ticks.
struct CountdownRefresh {
  StartTickResult start;
  EndRowUpdate end;
  // The automatic move found the schedule's start due for a later day (a start saved long past);
  // the rows already show the moved start, which is to be kept, saved and announced.
  std::optional<std::string> newStartTime;
};
CountdownRefresh RefreshCountdown(DateTime now, const Schedule& schedule,
                                  const ZoneConversions& zones);

}  // namespace vantrel
