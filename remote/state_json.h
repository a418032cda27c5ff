#pragma once
// What the clock shows, as the control port reports it: a snapshot the window
// thread publishes at each tick, and its JSON (UTF-8).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "clock/countdown.h"
#include "clock/cues.h"
#include "clock/date_time.h"
#include "rundown/rundown.h"

namespace vantrel::remote {

// The last answer of the time servers, as measured by the time page.
struct NtpFigures {
  double offsetMs = 0;  // + when the PC clock is ahead
  double roundTripMs = 0;
  std::int64_t measuredUnixMs = 0;  // when it was measured, PC clock
};

// The sync lamp of the clock window, when it is switched on.
struct LampFigures {
  std::string colour;              // "grey", "green", "amber" or "red"
  std::optional<double> offsetMs;  // the last answer's offset, + when the PC clock is ahead
};

// A programme of the rundown as the state reports it: the item's index, its
// name (UTF-8) and its run's start and end as local times (IsoText).
struct ProgrammeFigures {
  std::size_t item = 0;
  std::string name;
  std::string start;
  std::string end;
  friend bool operator==(const ProgrammeFigures&, const ProgrammeFigures&) = default;
};

struct ClockSnapshot {
  // The three read-outs and the row-2 caption exactly as on screen, UTF-8.
  std::string beijingReadout;
  std::string startCaption;
  std::string startReadout;
  std::string endReadout;
  // The schedule texts as the settings hold them (GBK; the flag compares as such).
  Schedule schedule;
  bool clockShown = false;
  std::optional<NtpFigures> ntp;
  // The cues of the start and end rows as the clock window shows them this second.
  ClockCues cues;
  // The reminder settings the cues are decided by, so that a viewer can turn the colours with
  // the digits at the second.
  CueSettings cueSettings;
  std::optional<LampFigures> lamp;
  // How often the PC clock has been stepped since the program started (set by
  // anyone, the program itself included, or a jump it noticed): a viewer that
  // sees it change drops what it measured of the clock before.
  std::uint64_t clockSteps = 0;
  // The rundown in force (null without one), shared with the port's thread
  // (GET /api/rundown); the programme on air, and the next to start.
  std::shared_ptr<const rundown::Rundown> rundown;
  std::optional<ProgrammeFigures> programme;
  std::optional<ProgrammeFigures> next;
};

// Fills the snapshot's rundown, programme and next from the rundown in force
// (null without one) and what it targets at `nowUnix`: the programme is the
// shown occurrence while on air; the next is the shown one while it has not
// started, else the one after it. The rundown is shared from `previous` (the
// snapshot published before) while it is unchanged, so that a tick copies
// nothing; copied when it changed.
// (The comparison costs about 30 us for 3,500 items.)
void SetProgramme(ClockSnapshot& snapshot, const ClockSnapshot* previous,
                  const rundown::Rundown* rundown, const rundown::Target& target,
                  std::int64_t nowUnix, const ZoneConversions& zones);
// The same for a rundown held as a shared and never changed in place: shared
// as it is, without a copy or a comparison.
void SetProgramme(ClockSnapshot& snapshot, std::shared_ptr<const rundown::Rundown> rundown,
                  const rundown::Target& target, std::int64_t nowUnix,
                  const ZoneConversions& zones);

// GET /api/rundown: {"items": [{"start", "length", "name", "days", "line"}],
// "on_air": index or null, "next": index or null}; without a rundown, no items.
// The texts are StartText, LengthText and DaysText; the line is i + 2, where
// the item stands when the rundown is written.
std::string RundownJson(const ClockSnapshot& snapshot);
// The same for `rundown` (a rundown just saved): the on-air and next items of
// `snapshot` when it holds the same rundown, else null.
std::string RundownJson(const rundown::Rundown& rundown, const ClockSnapshot* snapshot);

// {"error": message, "line": N, "reason": reason} with the status: a rundown
// refused for one of its lines (reason in UTF-8).
std::string LineErrorJson(int status, std::string_view message, int line,
                          std::string_view reason);

// The count of clock steps the latest snapshot carries; 0 before the first.
inline std::uint64_t ClockStepsOf(const std::shared_ptr<const ClockSnapshot>& snapshot) {
  return snapshot ? snapshot->clockSteps : 0;
}

// A reading of the PC clock: local wall-clock time with milliseconds, and the
// same instant in Unix milliseconds.
struct LocalStamp {
  CivilTime local;
  int millis = 0;
  std::int64_t unixMs = 0;
};

enum class Phase { Before, OnAir, Ended };

struct ScheduleFigures {
  Phase phase = Phase::Before;
  std::int64_t secondsToStart = 0;  // before the start (0 at the start second itself)
  std::int64_t secondsSinceStart = 0;
  std::int64_t secondsToEnd = 0;  // negative once the end has passed
};

// The countdown's own arithmetic: before the start while `now` is not later
// than it, ended once the end is reached (the end read-out shows 00:00:00),
// on air in between.
ScheduleFigures FiguresOf(const Schedule& schedule, DateTime now, const ZoneConversions& zones);

// 2026-12-14T20:00:00, and with `millis` 2026-12-14T20:00:00.250.
std::string IsoText(const CivilTime& civil, std::optional<int> millis = std::nullopt);

// The state as /api/state answers it.
std::string StateJson(const ClockSnapshot& snapshot, const LocalStamp& now,
                      const ZoneConversions& zones);

// The same as a message of the WebSocket feed: {"type": "state", ...}.
std::string FeedStateJson(const ClockSnapshot& snapshot, const LocalStamp& now,
                          const ZoneConversions& zones);

// Whether two snapshots show the same (the feed pushes when they differ).
bool SameShown(const ClockSnapshot& a, const ClockSnapshot& b);

// The feed's time probe. The client sends {"type": "probe", "client_send": T}
// (T its clock, any number); the answer carries T back with the server's
// receive and send times in Unix milliseconds and the count of clock steps
// (ClockSnapshot::clockSteps). Nothing when the message is no probe; `error`
// then says why.
std::optional<std::string> ProbeReply(std::string_view message, double receivedMs, double sentMs,
                                      std::uint64_t clockSteps, std::string& error);

// {"type": "error", "error": message}: a feed message that was not understood.
std::string FeedErrorJson(std::string_view message);

// {"error": message} with the status, for refusals.
std::string ErrorJson(int status, std::string_view message);

}  // namespace vantrel::remote
