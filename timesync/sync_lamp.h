#pragma once
// The sync lamp of the clock window: how far this PC's clock is from the NTP
// servers, at a glance, and when the lamp asks them. It only looks: it never
// sets the PC clock. Portable: the caller passes the monotonic clock
// (GetTickCount64) in milliseconds.

#include <cstdint>
#include <optional>

#include "timesync/ntp_offset.h"

namespace vantrel {

enum class LampState {
  Grey,   // no query has ended yet
  Green,  // within kLampGreenNs of the servers
  Amber,  // further off
  Red,    // more than kLampRedNs off, or no server has answered for kLampSilenceMs
};

inline constexpr std::int64_t kLampGreenNs = 100 * kNanosPerMilli;
inline constexpr std::int64_t kLampRedNs = 1000 * kNanosPerMilli;
inline constexpr std::uint64_t kLampSilenceMs = 60 * 60 * 1000;

// What the lamp knows of the queries so far.
class SyncLampHistory {
 public:
  // A query ended at `now_ms`, answered with `sample` or (nothing) unanswered.
  void QueryEnded(std::uint64_t now_ms, const std::optional<NtpSample>& sample);
  // Grey until the first query ends. Then the last answer's offset decides,
  // as long as it is at most kLampSilenceMs old: a query that no server
  // answered in between changes nothing. Without such an answer, red.
  LampState StateAt(std::uint64_t now_ms) const;
  // The PC clock was stepped: what the lamp knew of its offset no longer
  // holds. Grey until the next query ends (red if no server answers it).
  void ClockChanged();

 private:
  bool ended_ = false;
  std::optional<std::int64_t> offset_ns_;
  std::uint64_t answered_ms_ = 0;
};

// The lamp asks every 15 minutes, each wait spread by up to a minute either
// way so that studios started together do not ask together.
inline constexpr std::uint64_t kLampPollMs = 15 * 60 * 1000;
inline constexpr std::uint64_t kLampSpreadMs = 60 * 1000;

// The wait before the next query for `spread` in [-1, 1] (drawn at random):
// kLampPollMs plus spread times kLampSpreadMs, never shorter than the time
// page's own least interval, kNtpPollIntervalMs.
std::uint64_t NextLampQueryDelayMs(double spread);

// When the lamp asks: at once when it is switched on for the first time, then
// NextLampQueryDelayMs after each query started; after a step of the PC clock
// as soon as kNtpPollIntervalMs have passed since the last query started.
// Nothing while it is off.
class SyncLampSchedule {
 public:
  bool Due(std::uint64_t now_ms, bool on) const;
  void QueryStarted(std::uint64_t now_ms, double spread);
  void ClockChanged();

 private:
  std::optional<std::uint64_t> next_ms_;
  std::optional<std::uint64_t> last_start_ms_;
};

}  // namespace vantrel
