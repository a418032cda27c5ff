#pragma once
// The events the program sends to a studio's control system ([远程控制]
// 事件OSC and 事件HTTP): which happened between two ticks, the programme's
// figures each carries, the OSC message and the HTTP request target made of
// them. Portable: the window thread feeds the detector what its ticks already
// decided; the sender (event_sender.h) does the network.
//
// The events:
//   start        the start second passed: the start row turned to counting up
//   warning      the end row (or the start row) turned amber
//   danger       ... red, before the end
//   blink        the row's last seconds began (its digits blink)
//   overtime     the end row began counting the time since the end
//   end          the programme ended: the end row reached 00:00:00
//   start_moved  the start moved: a save, the next-day hotkey, the automatic
//                move, the rundown turning to another programme, the port
//
// OSC: to each target one message /vantrel/event/<event> with the arguments
//   s at         the second it happened, local time: 2026-12-14T20:00:00
//   s start      the programme's start, local time (after start_moved: the new one)
//   s end        its end, local time
//   i length     the programme's length in seconds
//   i remaining  seconds to the end; 0 at the end, negative after it
//   i elapsed    seconds since the start; negative before it
//   s row        "start" or "end" for the cues (warning, danger, blink,
//                overtime), "" for the others
//   s name       the programme's name in the rundown (UTF-8), "" without one
// HTTP: a GET of each URL with {event} {at} {start} {end} {length}
// {remaining} {elapsed} {row} {name} replaced by the same values,
// percent-encoded (UTF-8).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/countdown.h"
#include "clock/cues.h"
#include "clock/date_time.h"
#include "osc/osc_codec.h"

namespace vantrel::osc {

enum class EventKind { Start, Warning, Danger, Blink, Overtime, End, StartMoved };
enum class EventRow { None, Start, End };

// "start", "warning", ..., "start_moved".
std::string_view EventKindName(EventKind kind);
// "start", "end" or "".
std::string_view EventRowName(EventRow row);

struct ClockEvent {
  EventKind kind = EventKind::Start;
  EventRow row = EventRow::None;
  friend bool operator==(const ClockEvent&, const ClockEvent&) = default;
};

// What one tick of the clock shows, as the detector compares it.
struct EventObservation {
  std::int64_t second = 0;       // the tick's reading of the PC clock, in seconds
  std::string start;             // the schedule's start as the rows use it
  std::int64_t lengthSeconds = 0;
  bool started = false;          // the start row counts up
  bool ended = false;            // the end row has reached 00:00:00
  ClockCues cues;                // the rows' cues as shown
};

// Decides, from one observation to the next, which events happened. Each
// event fires once per programme (a start and a length): a clock stepped back
// a little and passing the start again sends no second start. The first
// observation (the program starting, the targets just set) fires nothing for
// what is already under way. After a start moved, or the length changed,
// only start_moved fires: a cue that the move itself brings (a start put in
// the past) is taken as under way. A step of the clock (backwards, or more
// than kMaxGapSeconds forwards) fires nothing: what it lands in is taken as
// under way, so that no storm of events goes out.
class EventDetector {
 public:
  static constexpr std::int64_t kMaxGapSeconds = 5;

  std::vector<ClockEvent> Observe(const EventObservation& now);
  // Forgets everything: the next observation is a first one.
  void Reset() { seeded_ = false; }

 private:
  bool seeded_ = false;
  EventObservation last_;
  std::uint32_t fired_ = 0;  // of Bit(): what already happened in this programme
};

// The figures an event carries.
struct EventFigures {
  ClockEvent event;
  std::string at;     // ISO local time
  std::string start;  // ISO local time
  std::string end;    // ISO local time
  std::int64_t length = 0;
  std::int64_t remaining = 0;
  std::int64_t elapsed = 0;
  std::string name;   // UTF-8
  friend bool operator==(const EventFigures&, const EventFigures&) = default;
};

// The figures of `event` at `now` with `schedule` (the programme's name as given, UTF-8).
EventFigures FiguresFor(const ClockEvent& event, const Schedule& schedule, DateTime now,
                        const ZoneConversions& zones, std::string name);

// The OSC message of an event: /vantrel/event/<event> with the arguments above.
Message EventMessage(const EventFigures& figures);

// Every byte but the unreserved ones (letters, digits, - . _ ~) as %XX.
std::string PercentEncode(std::string_view text);

// A URL's path and query with its {placeholders} filled in, percent-encoded.
// An unknown placeholder is left as it is, its braces encoded.
std::string FillTemplate(std::string_view pathAndQuery, const EventFigures& figures);

// The message that refuses an entry of 事件OSC or 事件HTTP on "保存" (GBK),
// naming it; nothing when both lists are usable. `httpField` says which field
// holds the entry.
struct TargetsProblem {
  bool httpField = false;
  std::string message;
};
std::optional<TargetsProblem> EventTargetsProblem(std::string_view oscText,
                                                  std::string_view httpText);

}  // namespace vantrel::osc
