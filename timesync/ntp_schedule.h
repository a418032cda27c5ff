#pragma once
// When the time page asks the NTP servers, and what it shows between answers.
// Public servers rate-limit clients that ask too often, so the page asks when
// it comes into view and then at most once a minute while it stays in view;
// in between, the Beijing time is the PC clock plus the last measured offset.
// Portable: the caller passes the monotonic clock (GetTickCount64) in
// milliseconds and the PC's UTC clock.

#include <cstdint>
#include <optional>
#include <string>

#include "timesync/ntp_offset.h"
#include "timesync/ntp_packet.h"

namespace vantrel {

// Least time between two queries started by the page's timer.
inline constexpr std::uint64_t kNtpPollIntervalMs = 64000;

// True when the page's timer should start a query now: never while the page
// is hidden; always when it has just come into view or has not queried yet;
// otherwise once kNtpPollIntervalMs have passed since the last query started.
// A click on the sync button queries regardless of this rule.
bool ShouldQuery(std::uint64_t now_ms, std::optional<std::uint64_t> last_query_start_ms,
                 bool page_visible, bool became_visible);

// ShouldQuery with the page's visibility remembered from tick to tick.
class NtpPollSchedule {
 public:
  // Called on every tick of the page's timer.
  bool Due(std::uint64_t now_ms, bool page_visible);
  // Called whenever a query has started, by a tick or by a click.
  void QueryStarted(std::uint64_t now_ms) { last_query_start_ms_ = now_ms; }

 private:
  bool was_visible_ = false;
  std::optional<std::uint64_t> last_query_start_ms_;
};

// What the time page shows of the network time. Nothing before the first
// query has ended, so the labels keep their creation text; NtpFailureTime and
// kNoAnswerText after a query that no server answered; otherwise the PC clock
// plus the last measured offset, in Beijing time, running on with the PC clock
// between answers.
class BeijingClockReading {
 public:
  void Answered(const NtpSample& sample) { state_ = sample; }
  void Failed() { state_.emplace(); }
  // The PC clock was set forward by `step_ns`: the offset to add shrinks by as
  // much.
  void ClockStepped(std::int64_t step_ns);

  // Beijing time when the PC's UTC clock reads `now`.
  std::optional<TimeRecord> At(UnixNanos now) const;
  // The offset and round trip, or kNoAnswerText.
  std::optional<std::string> SampleText() const;

 private:
  // Unset until the first query ends; then the last sample, or nothing for a
  // query without answer.
  std::optional<std::optional<NtpSample>> state_;
};

}  // namespace vantrel
