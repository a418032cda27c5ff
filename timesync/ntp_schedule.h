#pragma once
// When the time page asks the NTP servers, and what it shows between answers.
// Public servers rate-limit clients that ask too often, so the page asks when
// it comes into view and then at most once a minute while it stays in view;
// in between, the Beijing time runs on from the last answer by the elapsed
// monotonic time. Portable: the caller passes the monotonic clock
// (GetTickCount64) in milliseconds.

#include <cstdint>
#include <optional>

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

// `base` plus `elapsed_ms`, carrying through seconds up to the year; day of
// week 0. A record that names no date gives an all-zero record.
TimeRecord AdvanceBy(const TimeRecord& base, std::uint64_t elapsed_ms);

// The Beijing time the page shows: NtpFailureTime before the first answer and
// after a query that no server answered; otherwise the last answer advanced
// by the time since it arrived.
class BeijingClockReading {
 public:
  // An answer of `beijing`, received at monotonic time `received_ms`.
  void Answered(const TimeRecord& beijing, std::uint64_t received_ms);
  void Failed() { answer_.reset(); }
  TimeRecord At(std::uint64_t now_ms) const;

 private:
  struct Answer {
    TimeRecord beijing;
    std::uint64_t received_ms;
  };
  std::optional<Answer> answer_;
};

// What the PC clock is set to for a query's result: the whole second of the
// Beijing time (milliseconds and day of week 0); nothing for NtpFailureTime
// or a record that names no date.
std::optional<TimeRecord> ClockSettingFor(const TimeRecord& beijing);

}  // namespace vantrel
