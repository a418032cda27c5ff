/*
 * Turns the last measured offset into a lamp colour and spaces the queries that refresh it.
 * SyncLampHistory takes query results and SyncLampSchedule takes query starts; after the PC clock
 * is set, the first forgets its offset and the second may bring the next query forward.
 */
#include "timesync/sync_lamp.h"

#include <algorithm>
#include <cmath>

#include "timesync/ntp_schedule.h"

namespace vantrel {

void SyncLampHistory::QueryEnded(std::uint64_t now_ms, const std::optional<NtpSample>& sample) {
  ended_ = true;
  // A failed query keeps the earlier offset and its time, so the colour holds until kLampSilenceMs
  // has passed.
  if (!sample) return;
  offset_ns_ = sample->offset_ns;
  answered_ms_ = now_ms;
}

void SyncLampHistory::ClockChanged() {
  ended_ = false;
  offset_ns_.reset();
}

LampState SyncLampHistory::StateAt(std::uint64_t now_ms) const {
  if (!ended_) return LampState::Grey;
  // answered_ms_ means something only once an offset is stored, hence the order of the tests.
  if (!offset_ns_ || now_ms - answered_ms_ > kLampSilenceMs) return LampState::Red;
  // The magnitude, without overflow at the most negative offset.
  const std::uint64_t off = *offset_ns_ < 0 ? 0 - static_cast<std::uint64_t>(*offset_ns_)
                                            : static_cast<std::uint64_t>(*offset_ns_);
  if (off <= static_cast<std::uint64_t>(kLampGreenNs)) return LampState::Green;
  if (off <= static_cast<std::uint64_t>(kLampRedNs)) return LampState::Amber;
  return LampState::Red;
}

std::uint64_t NextLampQueryDelayMs(double spread) {
  // clamp would let a NaN through, and converting that to an integer is undefined.
  if (!std::isfinite(spread)) spread = 0;
  spread = std::clamp(spread, -1.0, 1.0);
  const double delay =
      static_cast<double>(kLampPollMs) + spread * static_cast<double>(kLampSpreadMs);
  return std::max(static_cast<std::uint64_t>(delay), kNtpPollIntervalMs);
}

bool SyncLampSchedule::Due(std::uint64_t now_ms, bool on) const {
  return on && (!next_ms_ || now_ms >= *next_ms_);
}

void SyncLampSchedule::QueryStarted(std::uint64_t now_ms, double spread) {
  last_start_ms_ = now_ms;
  next_ms_ = now_ms + NextLampQueryDelayMs(spread);
}

// QueryStarted sets both times together, so next_ms_ is there whenever last_start_ms_ is. The
// minimum never postpones: after a start at 100000 the next query is due by 164000.
void SyncLampSchedule::ClockChanged() {
  // The monotonic clock does not step with the PC clock: the rule's 64 s
  // count from the last query as they always do.
  if (last_start_ms_) next_ms_ = std::min(*next_ms_, *last_start_ms_ + kNtpPollIntervalMs);
}

}  // namespace vantrel
