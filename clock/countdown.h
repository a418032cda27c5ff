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
};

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
// Whoever else moves the start (the next-day hotkey, a save) stops the end timer and sets the end
// read-out to 00:00:00 in the same step; the supervisor starts it again once the new start has
// passed.
SupervisorResult SupervisorTick(DateTime now, const Schedule& schedule, bool startedCaption,
                                const ZoneConversions& zones);

}  // namespace vantrel
